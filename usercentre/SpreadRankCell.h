#pragma once
// A row of the share page's lists, 36 points high: three labels as high as
// the row, clear background, centred text. The ranking shows rank, phone
// number and number invited; the invitations phone number, state code and
// state text (each label then at 13 points).
#include <QWidget>

class QLabel;

class SpreadRankCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    explicit SpreadRankCell(QWidget *parent = nullptr);

    QLabel *paiMingLabel() const { return m_paiMing; }
    QLabel *haoMaLabel() const { return m_haoMa; }
    QLabel *yaoQingRenShuLabel() const { return m_yaoQingRenShu; }
    // All three labels at 13 points, as the invitation rows show them.
    void useSmallFont();

private:
    QLabel *m_paiMing;
    QLabel *m_haoMa;
    QLabel *m_yaoQingRenShu;
};
