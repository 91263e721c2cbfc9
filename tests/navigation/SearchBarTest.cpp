// The navigation page's strip of five engine buttons.
#include "SearchTestSupport.h"

#include "navigation/searchBarView.h"
#include "platform/ui/View.h"

namespace {
// Stands in for the page behind the bar and records, in click order, the engine name carried by
// each button that reaches it, so the tests can see both which buttons were wired and in what
// order.
struct Taps : searchBarViewDelegate
{
    QStringList names;
    void searchBarBtnClick(SearchModeButton *button) override
    {
        // formatObject turns the optional name into plain text, which is why the tests can compare
        // the results with literals such as "E0".
        names << tide::formatObject(button->searchTypedata().searchnameData);
    }
};

// Builds n engines whose ids run "0" to "n-1" and whose names run "E0" to "E(n-1)"; engines(3),
// for example, gives E0, E1 and E2.
QList<SearchModesDatas> engines(int n)
{
    QList<SearchModesDatas> list;
    for (int i = 0; i < n; ++i) {
        SearchModesDatas e;
        e.idData = QString::number(i);
        e.searchnameData = QStringLiteral("E%1").arg(i);
        e.acoloriconData = QString(); // no icon: the button stays without a picture
        list << e;
    }
    return list;
}
} // namespace

// The expected frames put the buttons 64 points apart: k = 0 gives x = 14.5 and k = 4 gives x =
// 270.5, so the last button ends at 305.5, inside the 320-wide bar. A y of 5.75 with a height of
// 35 leaves 5.75 below as well, because 5.75 + 35 + 5.75 = 46.5. The tags run from 101 to 105.
TEST(SearchBar, FiveButtonsSixtyFourApartWithABottomLine)
{
    searchBarView bar(QRectF(0, 0, 320, 46.5));
    const QList<SearchModeButton *> buttons{bar.searchClassBtn1(), bar.searchClassBtn2(), bar.searchClassBtn3(),
                                            bar.searchClassBtn4(), bar.searchClassBtn5()};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(tide::frame(buttons[k]), QRectF(14.5 + 64 * k, 5.75, 35, 35));
        EXPECT_EQ(tide::tag(buttons[k]), 101 + k);
    }
}

// The source array keeps all four engines, yet the first button is expected to carry no name and
// to call no delegate when clicked.
TEST(SearchBar, FewerThanFiveEnginesLeaveTheButtonsBlank)
{
    searchBarView bar(QRectF(0, 0, 320, 46.5));
    Taps taps;
    bar.setDelegate(&taps);
    bar.setSearchBarSourceArray(engines(4));
    EXPECT_EQ(bar.searchBarSourceArray()->size(), 4);
    bar.searchClassBtn1()->click();
    EXPECT_TRUE(taps.names.isEmpty());
    EXPECT_FALSE(bar.searchClassBtn1()->searchTypedata().searchnameData.has_value());
}

// With seven engines only the first five are expected to reach buttons, one each and in order; E5
// and E6 never appear.
TEST(SearchBar, SevenEnginesFillTheFirstFiveInOrder)
{
    searchBarView bar(QRectF(0, 0, 320, 46.5));
    Taps taps;
    bar.setDelegate(&taps);
    bar.setSearchBarSourceArray(engines(7));
    for (SearchModeButton *b : {bar.searchClassBtn1(), bar.searchClassBtn2(), bar.searchClassBtn3(),
                                bar.searchClassBtn4(), bar.searchClassBtn5()})
        b->click();
    EXPECT_EQ(taps.names, QStringList({"E0", "E1", "E2", "E3", "E4"}));
}

// The delegate is deleted before any button is clicked. The bar is then expected to report no
// delegate, and the click must never reach the handler, which would record a failure.
TEST(SearchBar, ADelegateThatIsGoneIsNotCalled)
{
    searchBarView bar(QRectF(0, 0, 320, 46.5));
    bar.setSearchBarSourceArray(engines(5));
    {
        // Owner is a QObject as well as a delegate, and its deletion is expected to clear the
        // bar's delegate.
        struct Owner : QObject, searchBarViewDelegate
        {
            void searchBarBtnClick(SearchModeButton *) override { ADD_FAILURE(); }
        };
        auto *owner = new Owner;
        bar.setDelegate(owner);
        delete owner;
    }
    bar.searchClassBtn3()->click();
    EXPECT_EQ(bar.delegate(), nullptr);
}
