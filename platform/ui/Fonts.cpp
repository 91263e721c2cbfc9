#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>

#include <dlfcn.h>
#include <future>

namespace tide {

namespace {

std::shared_future<void> &configurationRead()
{
    static std::shared_future<void> read;
    return read;
}

void (*readAheadHook)() = nullptr;

} // namespace

void Fonts::readConfigurationAhead()
{
    if (configurationRead().valid())
        return;
    configurationRead() = std::async(std::launch::async, [hook = readAheadHook] {
                              // This runs before the application object exists, so it makes
                              // nothing of Qt's: the first thread that makes a Qt object becomes
                              // Qt's main thread for good, and a worker that won that race would
                              // leave the real one without the application's event filters (the
                              // touch tracking among them). The library is opened with the
                              // system's own calls; the platform's font database reads the
                              // configuration with the same library (already loaded with Qt), so
                              // reading it twice at once would only do it twice.
                              // Left open: the program uses it for the rest of the run. When it
                              // cannot be opened, the font database reads the configuration
                              // itself, and says why it cannot.
                              if (void *fontconfig = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL)) {
                                  if (auto init = reinterpret_cast<int (*)()>(::dlsym(fontconfig, "FcInit")))
                                      init();
                              }
                              if (hook)
                                  hook();
                          }).share();
}

void Fonts::setReadAheadHook(void (*hook)())
{
    readAheadHook = hook;
}

void Fonts::waitForConfigurationRead()
{
    if (configurationRead().valid())
        configurationRead().wait();
}

void Fonts::warmUp()
{
    static std::future<void> done;
    if (done.valid())
        return;
    const QFont font = system(14);
    done = std::async(std::launch::async, [font, configuration = configurationRead()] {
        if (configuration.valid())
            configuration.wait();
        QFontMetrics metrics(font);
        // Chinese and Latin text, as the screens show.
        metrics.horizontalAdvance(QStringLiteral("下拉刷新 流量 12.5MB"));
    });
    // The font database goes with the application object: the look-up ends
    // before it does.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { done.wait(); });
}

QString Fonts::cjkFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

void Fonts::install()
{
    const QStringList cjk = {cjkFamily(), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("UniDreamLED"), {QStringLiteral("DSEG7 Classic"), cjkFamily()});
    QFont::insertSubstitutions(QStringLiteral("HelveticaNeue-CondensedBold"),
                               {QStringLiteral("DejaVu Sans Condensed"), cjkFamily()});
    QFont::insertSubstitutions(QStringLiteral("TrebuchetMS"), {QStringLiteral("DejaVu Sans"), cjkFamily()});
    QFont::insertSubstitutions(QStringLiteral(".HelveticaNeueInterface-Regular"), cjk);
    QFont base(cjkFamily());
    setPoints(base, 14);
    QApplication::setFont(base);
}

void Fonts::setPoints(QFont &font, qreal points)
{
    qreal dpi = 72.0;
    if (auto *screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    font.setPointSizeF(points * 72.0 / dpi);
}

QFont Fonts::system(qreal points)
{
    QFont font(cjkFamily());
    setPoints(font, points);
    return font;
}

QFont Fonts::boldSystem(qreal points)
{
    QFont font = system(points);
    font.setBold(true);
    return font;
}

QFont Fonts::named(const QString &family, qreal points)
{
    QFont font(family);
    if (family == QLatin1String("HelveticaNeue-CondensedBold"))
        font.setBold(true);
    setPoints(font, points);
    return font;
}

} // namespace tide
