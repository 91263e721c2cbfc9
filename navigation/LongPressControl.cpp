/*
 * Keeps the marks as decimal text in one list, shared through a single instance.
 */
#include "navigation/LongPressControl.h"

LongPressControl &LongPressControl::shareInfo()
{
    // Created on the first call and kept for the life of the process.
    static LongPressControl control;
    return control;
}

void LongPressControl::addLongPressAction(int mark)
{
    m_arrayLongPressView.append(QString::number(mark));
}

void LongPressControl::removeLongPressAction(int mark)
{
    m_arrayLongPressView.removeAll(QString::number(mark));
}

bool LongPressControl::isExistLongPressAction(int mark) const
{
    return m_arrayLongPressView.contains(QString::number(mark));
}
