#pragma once
// The progress overlay laid over a view while something runs: a dark
// rounded box in the middle with a spinner (indeterminate mode), a custom
// view such as a check mark instead (custom-view mode; with no custom view
// the box is empty), or only its text (text mode), and a label under it.
// While shown it covers the whole view and swallows every touch and click
// meant for what lies below. It fades in and out (0.3 s when animated) and
// can hide itself after a delay; by default it removes and deletes itself
// once hidden.
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;

namespace tide {

class ActivityIndicatorView;

class ProgressHUD : public QWidget
{
    Q_OBJECT
public:
    enum Mode { Indeterminate, CustomView, Text };

    // A new overlay over the view (not shown yet).
    explicit ProgressHUD(QWidget *view);
    ~ProgressHUD() override;

    // Makes an overlay over the view and shows it.
    static ProgressHUD *showHUDAddedTo(QWidget *view, bool animated);
    // Hides the newest overlay over the view; false when there is none.
    static bool hideHUDForView(QWidget *view, bool animated);
    static ProgressHUD *HUDForView(QWidget *view);

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void setLabelText(const QString &text);
    QString labelText() const;
    // The view shown in custom-view mode; the overlay takes it.
    void setCustomView(QWidget *view);
    QWidget *customView() const { return m_custom; }

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, qint64 afterDelayMs);
    bool isShowing() const { return m_showing; }

    void setRemoveFromSuperViewOnHide(bool remove) { m_removeOnHide = remove; }
    // Called once the overlay is hidden (the phone's hudWasHidden:).
    void setHiddenHandler(std::function<void(ProgressHUD *)> handler) { m_hidden = std::move(handler); }

    // The dark box, for tests and screenshots.
    QRect boxRect() const { return m_box; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();
    void done();

    Mode m_mode = Indeterminate;
    QWidget *m_boxView;
    ActivityIndicatorView *m_spinner;
    QLabel *m_label;
    QPointer<QWidget> m_custom;
    QRect m_box;
    bool m_showing = false;
    // What had the keyboard's focus before the overlay took it.
    QPointer<QWidget> m_focusBefore;
    bool m_removeOnHide = false;
    quint64 m_hideTask = 0;
    std::function<void(ProgressHUD *)> m_hidden;
};

} // namespace tide
