#pragma once
// The navigation page on a navigation stack in the test window.
#include "NavTestSupport.h"

#include "navigation/WebNavigationViewController.h"
#include "platform/ui/NavigationController.h"

namespace navtest {

class NavPageTest : public NavTest
{
protected:
    void openPage();
    // Runs until the page's list downloads have failed (no portal answers
    // here) and their callbacks have reloaded the lists.
    void waitForDownloads();
    // The page's list and its parts.
    tide::FlowCollectionView *list() const { return page->webCollectionView(); }
    tide::FlowCollectionCell *cell(int section, int item) const { return list()->cellForItemAtIndexPath({section, item}); }
    // The screen on top of the stack once pushes have ended.
    tide::ViewController *top();
    // Back to the page, without animation.
    void back();
    QStringList headerTitles() const;
    // The separator lines the page drew on a cell: "T", "B", "L", "R".
    static QString pageLines(QWidget *cell);

    // A full set of rows: 3 visits and 10 sites that fill up to eight, two
    // site groups, and cards of every kind, some without a section.
    void storeTypicalRows();

    WebNavigationViewController *page = nullptr;
    tide::NavigationController *nav = nullptr;
};

} // namespace navtest
