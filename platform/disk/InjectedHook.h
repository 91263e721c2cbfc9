#pragma once
// A callback that tests put into the program (a write fault, a hook as a
// job is queued): set from one thread, read from any; a reader keeps the
// callback it read for the whole of its call, whatever is set meanwhile.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace tide {

template <typename Signature>
class InjectedHook
{
public:
    using Hook = std::function<Signature>;

    // Puts hook in place; an empty one removes what was there.
    void set(Hook hook)
    {
        auto shared = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
        const std::lock_guard locked(m_lock);
        m_hook = std::move(shared);
    }
    // The hook in place, or none.
    std::shared_ptr<const Hook> get() const
    {
        const std::lock_guard locked(m_lock);
        return m_hook;
    }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const Hook> m_hook;
};

} // namespace tide
