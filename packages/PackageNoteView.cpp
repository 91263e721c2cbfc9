/*
 * Wraps the description engine in a clear widget that keeps the last HTML and base address handed
 * over. Loading is marked while the engine works, cleared when it finishes, and the finish is
 * emitted again; the engine always fills the widget.
 */
#include "packages/PackageNoteView.h"

#include "packages/DescriptionWebView.h"
#include "platform/Settings.h"

PackageNoteView::PackageNoteView(QWidget *parent)
    : QWidget(parent)
    , m_engine(new DescriptionWebView(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_engine, &DescriptionWebView::loadFinished, this, [this] {
        m_loading = false;
        emit loadFinished();
    });
}

PackageNoteView::~PackageNoteView() = default;

QUrl PackageNoteView::descriptionBaseURL()
{
    return QUrl(tide::Settings::instance().value(QStringLiteral("packages/descriptionBase")));
}

void PackageNoteView::loadHTMLString(const QString &html, const QUrl &baseURL)
{
    m_html = html;
    m_baseURL = baseURL;
    // Without an engine the text is only stored, no load starts and isLoading stays false.
    if (m_engine && m_engine->hasEngine()) {
        m_loading = true;
        m_engine->loadHTMLString(html, baseURL);
    }
}

void PackageNoteView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_engine)
        m_engine->setGeometry(rect());
}
