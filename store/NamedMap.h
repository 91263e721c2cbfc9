#pragma once
// A small map from names to values that keeps the order in which names were
// first inserted: the schema lists tables and columns in the order they are
// declared, and statements built from it follow that order.
#include <QList>
#include <QString>
#include <utility>

namespace tide {

template<typename Value>
class NamedMap
{
public:
    using Entry = std::pair<QString, Value>;

    // Sets the value of a name; a new name goes to the end.
    void insert(const QString &name, const Value &value)
    {
        if (Value *v = find(name))
            *v = value;
        else
            m_entries.append({name, value});
    }
    bool contains(const QString &name) const { return find(name) != nullptr; }
    void remove(const QString &name)
    {
        m_entries.removeIf([&](const Entry &e) { return e.first == name; });
    }
    const Value *find(const QString &name) const
    {
        for (const Entry &e : m_entries)
            if (e.first == name)
                return &e.second;
        return nullptr;
    }
    Value *find(const QString &name)
    {
        for (Entry &e : m_entries)
            if (e.first == name)
                return &e.second;
        return nullptr;
    }
    QList<QString> keys() const
    {
        QList<QString> k;
        for (const Entry &e : m_entries)
            k.append(e.first);
        return k;
    }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }

private:
    QList<Entry> m_entries;
};

} // namespace tide
