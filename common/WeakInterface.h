#pragma once
// A reference to an interface that the holder does not own (a view's
// delegate or data source). When the object behind it is also a QObject (a
// screen, say), the reference lets go by itself once that object is gone, as
// the phone's weak references do.
#include <QObject>
#include <QPointer>

namespace tide {

template <typename T>
class WeakInterface
{
public:
    WeakInterface() = default;
    WeakInterface(T *object) { *this = object; }
    WeakInterface &operator=(T *object)
    {
        m_object = object;
        m_guard = object ? dynamic_cast<QObject *>(object) : nullptr;
        m_guarded = !m_guard.isNull();
        return *this;
    }
    T *get() const { return m_guarded && m_guard.isNull() ? nullptr : m_object; }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T *m_object = nullptr;
    QPointer<QObject> m_guard;
    bool m_guarded = false;
};

} // namespace tide
