#pragma once
// A set of names any thread may ask about or change: the stores' items
// that are withheld, or whose change the run goes on with though the disk
// did not take it.
#include <QSet>
#include <QString>
#include <mutex>

namespace tide {

class NameSet
{
public:
    void insert(const QString &name)
    {
        const std::lock_guard locked(m_lock);
        m_names.insert(name);
    }
    void remove(const QString &name)
    {
        const std::lock_guard locked(m_lock);
        m_names.remove(name);
    }
    void set(const QString &name, bool in) { in ? insert(name) : remove(name); }
    bool contains(const QString &name) const
    {
        const std::lock_guard locked(m_lock);
        return m_names.contains(name);
    }

private:
    mutable std::mutex m_lock;
    QSet<QString> m_names;
};

} // namespace tide
