#pragma once
// A hot word of the search page: a rounded grey button titled with the word,
// red for the hottest words (hot level above 7), black for the others.
#include "platform/ui/Button.h"
#include "store/NavhotwordDatas.h"

#include <QRectF>

class HotWordButton : public tide::Button
{
    Q_OBJECT
public:
    explicit HotWordButton(const QRectF &frame, QWidget *parent = nullptr);

    const NavhotwordDatas &hotWordData() const { return m_hotWordData; }
    // Keeps the record; a record with a word also sets the title and colour.
    void setHotWordData(const NavhotwordDatas &hotWordData);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NavhotwordDatas m_hotWordData;
};
