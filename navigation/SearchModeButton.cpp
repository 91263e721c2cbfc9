/*
 * Only the constructor, which hands the parent to tide::Button unchanged.
 */
#include "navigation/SearchModeButton.h"

SearchModeButton::SearchModeButton(QWidget *parent)
    : tide::Button(parent)
{
}
