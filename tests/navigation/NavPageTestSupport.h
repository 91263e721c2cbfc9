#pragma once
// The navigation page on a navigation stack in the test window.
#include "NavTestSupport.h"

#include "navigation/WebNavigationViewController.h"
#include "platform/ui/NavigationController.h"

namespace navtest {

class NavPageTest : public NavTest
{
protected:
    // The page on its stack, once it shows what the first read of the store
    // gave it.
    void openPage();
    // Runs until the reads the page asked of the store have come back (it
    // built its list again from them when they changed it); false when
    // they do not.
    bool waitForReads();
    // Runs until the page's list downloads have failed (no portal answers
    // here) and their callbacks have reloaded the lists.
    void waitForDownloads();
    // The page's list and its parts.
    tide::CollectionView *list() const { return page->webCollectionView(); }
    // The cell of an item; the list builds what shows, so an item away from
    // the screen is scrolled to first, as a finger would.
    tide::CollectionViewCell *cell(int section, int item) const;
    // The header of a section, scrolled to first when it is away from the
    // screen.
    QWidget *header(int section) const;
    // Scrolls the list from its top, as a finger would, until the view's
    // whole height shows within it; false when it never does.
    bool reveal(QWidget *view) const;
    // The screen on top of the stack once pushes have ended.
    tide::ViewController *top();
    // Back to the page, without animation.
    void back();
    // The sections' titles, read as the list is scrolled from its top to
    // its end (it then goes back to where it was).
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
