#pragma once
// The process-wide register of long presses under way on the always-visited
// cells: while it holds a mark, no other press with that mark may begin.
#include <QStringList>

class LongPressControl
{
public:
    static LongPressControl &shareInfo();

    const QStringList &arrayLongPressView() const { return m_arrayLongPressView; }
    void addLongPressAction(int mark);
    // Removes every copy of the mark.
    void removeLongPressAction(int mark);
    bool isExistLongPressAction(int mark) const;

private:
    LongPressControl() = default;
    QStringList m_arrayLongPressView;
};
