#pragma once
// The share and invite page behind the user-centre row "分享给朋友": sharing the
// program to the usable social platforms, the subscriber's own invitation
// code with the download address, the entry of an inviter's code, and two
// lists under a segment control: the inviters' ranking (own place on top,
// further pages by pulling up) and the subscriber's own invitations.
//
// The user-centre tab makes the page, sets its begin index to 0, starts the
// three list requests and pushes it; each reply calls one of the setters
// below whenever it arrives, before or after the view has loaded.
//
// Ranking rows are kept by their place in the ranking: a page that starts at
// index b fills places b onwards, so replies that arrive in any order (the
// tab's first page, the page's own first page, further pages) neither drop
// nor repeat rows, and the begin index never passes the rows held.
#include "common/InvateAndRankSeg.h"
#include "platform/services/ShareKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "store/MyExpendRankDatas.h"
#include "store/MySpreadDatas.h"
#include "store/expendRankDatas.h"
#include "usercentre/InvateCodeDelegate.h"
#include "usercentre/ShareTableView.h"

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <optional>

class MeShareViewController : public tide::ViewController, public InvateCodeDelegate, public tide::ShareKitDelegate
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;

    explicit MeShareViewController(QObject *parent = nullptr);
    ~MeShareViewController() override;

    // Begin index of the next ranking page (never beyond the rows held,
    // rounded up to whole pages).
    void setBeginNumSpeadrank(int value);
    int beginNumSpeadrank() const { return m_beginNumSpeadrank; }
    // The first ranking page (places 0 onwards); the page keeps its own
    // appendable list and reloads the ranking table.
    void setSpeadRankArray(const QList<expendRankDatas> &rows);
    // The rows held; empty while none has arrived.
    const QList<expendRankDatas> &SpeadRankArray() const;
    bool hasSpeadRankArray() const { return m_speadRankArray.has_value(); }
    // The subscriber's first invitation records.
    void setMYSpeadArray(const QList<MySpreadDatas> &rows);
    const QList<MySpreadDatas> &MYSpeadArray() const;
    // The subscriber's own place in the ranking.
    void setMyExpendRank(const MyExpendRankDatas &rank);
    const MyExpendRankDatas &myExpendRank() const { return m_myExpendRank; }
    // The list shown: 0 the ranking, 1 the own invitations.
    void setShowTag(int tag);
    int showTag() const { return m_showTag; }

    // The page's own texts.
    static QString pageText(const QString &invitationCode, const QString &downloadAddress);
    static QString shareText();
    // The picture handed to the platforms: the QR symbol of the download
    // address.
    static QPixmap shareImage();

    // Share (both share buttons), and the invite button.
    void share();
    void openInvitation();
    // A further ranking page, as a pull-up of the footer asks for it.
    void loadNextRankingPage();

    // InvateCodeDelegate
    void TianJiaJuhua(InvateCode *popup) override;
    void YiChuJuHua(InvateCode *popup) override;
    // The sharing kit's report.
    void didFinishShareInViewController(const tide::ShareResponse &response) override;

    // The views, for the tab's tests and pictures.
    ShareTableView *speadRankTable() const { return m_speadRankTable; }
    ShareTableView *mySpeadTable() const { return m_mySpeadTable; }
    tide::RefreshFooter *footer() const { return m_footer; }
    tide::ProgressHUD *HUD() const { return m_HUD; }
    QWidget *backGroundView() const { return m_backGroundView; }
    tide::ImageView *middlebtns() const { return m_middlebtns; }
    tide::Button *nowShare() const { return m_nowShare; }
    tide::Button *yaoqingma() const { return m_yaoqingma; }
    tide::Button *shareIconButton() const { return m_shareIcon; }
    QLabel *pageTextLabel() const { return m_pageText; }
    InvateAndRankSeg *segment() const { return m_segment; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void buildTopPart();
    void buildTables();
    void hideInviteButton();
    // Writes a ranking page that starts at the given place.
    void placeRankingRows(int begin, const QList<expendRankDatas> &rows);
    void reloadRanking();
    void reloadInvitations();
    int rankingRowCount() const;
    QWidget *rankingCell(int row) const;
    QWidget *invitationCell(int row) const;
    int heldPagesEnd() const;

    MyExpendRankDatas m_myExpendRank;
    std::optional<QList<expendRankDatas>> m_speadRankArray;
    std::optional<QList<MySpreadDatas>> m_mySpeadArray;
    int m_showTag = 0;
    int m_beginNumSpeadrank = 0;
    int m_pendingSubmissions = 0;

    QPointer<ShareTableView> m_speadRankTable;
    QPointer<ShareTableView> m_mySpeadTable;
    QPointer<tide::RefreshFooter> m_footer;
    QPointer<tide::ProgressHUD> m_HUD;
    QPointer<QWidget> m_backGroundView;
    QPointer<tide::ImageView> m_middlebtns;
    QPointer<tide::Button> m_nowShare;
    QPointer<tide::Button> m_yaoqingma;
    QPointer<tide::Button> m_shareIcon;
    QPointer<QLabel> m_pageText;
    QPointer<InvateAndRankSeg> m_segment;
};
