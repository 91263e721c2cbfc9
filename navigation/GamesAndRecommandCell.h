#pragma once
// One picture slot of the games and apps cards: the entry's picture button
// over its name.
#include "navigation/BrowerButton.h"
#include "store/NavCardModelDatas.h"

#include <QLabel>
#include <QRectF>
#include <QWidget>
#include <optional>

class GamesAndRecommandCell : public QWidget
{
    Q_OBJECT
public:
    explicit GamesAndRecommandCell(const QRectF &frame, QWidget *parent = nullptr);

    BrowerButton *ImgBtn() const { return m_ImgBtn; }
    QLabel *nameLabel() const { return m_nameLabel; }
    const std::optional<NavCardModelDatas> &navCardData() const { return m_navCardData; }
    void setNavCardData(const std::optional<NavCardModelDatas> &entry);
    // Empties the slot (entry, picture, name, the receiver's action) and
    // hides it.
    void clear(QObject *receiver);

private:
    BrowerButton *m_ImgBtn;
    QLabel *m_nameLabel;
    std::optional<NavCardModelDatas> m_navCardData;
};
