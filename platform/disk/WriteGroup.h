#pragma once
// Several writes heard as one: the done callback of the group hears, once,
// whether every write of it reached the disk. Each write is given a part
// of the group as its done callback; once no more parts are to come
// (close()), the group's callback runs as the last part is heard, on the
// writer thread (platform/disk/DiskWriter.h), with the first failure's
// reason. A group never closed never calls it (a login the portal turned
// down keeps nothing to report on). Copies share the group.
#include "platform/disk/DiskWriter.h"

#include <memory>

namespace tide {

class WriteGroup
{
public:
    explicit WriteGroup(DiskWriter::Done done);

    // The done callback for one more write of the group (empty when the
    // group has no callback).
    DiskWriter::Done part() const;
    // No more parts come. When every part has been heard already, the
    // callback runs once the writes queued so far have ended.
    void close() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tide
