#pragma once
// What a pushed page puts around its content when its view is loaded: its
// title in the navigation bar, the back button on the bar's left (27 × 27
// points, "fanhui-01.png", and "fanhui-02.png" while pressed), and a pair of
// swipes on its view, rightward to go back and leftward doing nothing (it
// only keeps the touch from what lies under it). Going back pops the page,
// animated, while it is the top of its navigation stack; a page that goes
// back its own way (a browser first steps back through its pages) says so.
//
//   tide::addPushedPageChrome(this, {.title = QStringLiteral("套餐详情")});
#include "platform/ui/Button.h"

#include <QSizeF>
#include <QString>
#include <functional>

class MyNavgationView;
class QWidget;

namespace tide {
class ViewController;

struct PushedPage
{
    QString title{};
    // The title view's size in the navigation bar.
    QSizeF titleSize{100, 44};
    // A light grey background under the navigation bar (the screen less the
    // status and navigation bars), added to the page's view for the page to
    // lay its content on.
    bool background = false;
    // Without the swipes the back button is the only way back.
    bool swipes = true;
    // The state in which the back button shows its pressed picture.
    int pressedState = Button::Selected;
    // What the back button does; unset: popPage(page).
    std::function<void()> back{};
    // What the rightward swipe does; unset: what the back button does.
    std::function<void()> swipeRight{};
};

struct PushedPageChrome
{
    MyNavgationView *title = nullptr;
    Button *backButton = nullptr;
    QWidget *background = nullptr; // only when asked for
};

PushedPageChrome addPushedPageChrome(ViewController *page, const PushedPage &chrome);

// Pops the page, animated unless said otherwise, when it is the top of its
// navigation stack.
void popPage(ViewController *page, bool animated = true);

} // namespace tide
