/*
 * Starts the simulator: it reads the command line and the shared settings, builds a server clock
 * and a PortalConfig from them, and loads the scenario into a Portal. It then applies the fault
 * rules, starts optional recording, opens both listening ports and runs the event loop until a
 * signal, the time limit or the portal's stop request quits it. Every bad option, setting,
 * scenario, fault or listen failure ends the run with exit code 2 before the loop starts. The
 * PORTS line is printed only after listening succeeds, so it shows the ports actually bound.
 */
#include "SimMain.h"

#include "Portal.h"
#include "platform/Settings.h"
#include "platform/threads/Environment.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace portalsim {

namespace {
// Filled by socketpair below: the signal handler writes to index 1 and a QSocketNotifier watches
// index 0; both stay -1 until then.
int signalPipe[2] = {-1, -1};

// A handler may only make async-signal-safe calls, so it just writes one byte; the quitting
// happens later in the event loop, when the notifier sees that byte.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// One function-local stream per output, made on first use, so every message shares its buffer; the
// Qt::endl after each message flushes it.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}
} // namespace

// Returns the event loop's exit code, or 2 from die for any refused input or failed start.
int runPortalSim(int argc, char **argv)
{
    // Pictures are painted off screen; the program never shows a window.
    tide::prepareEnvironment(/*forceOffscreen=*/true, 1.0);
    // A GUI application object (not a core one) is needed because the web images are painted with
    // fonts through QPainter.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("portal-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The simulated portal of 云泽通信 for Tide Assistant, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Shared settings file (INI), as the app's --config."),
                                    QStringLiteral("file"));
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("Scenario file (JSON) instead of the built-in one."),
                                      QStringLiteral("file"));
    const QCommandLineOption portalPort(
        QStringLiteral("portal-port"),
        QStringLiteral("Port of the portal, the store look-up and the web pages (0: a free one). "
                       "Default: the settings' portal/port."),
        QStringLiteral("port"));
    const QCommandLineOption pushPort(
        QStringLiteral("push-port"),
        QStringLiteral("Port of the push server (0: a free one). Default: the settings' push/port."),
        QStringLiteral("port"));
    const QCommandLineOption now(QStringLiteral("now"), QStringLiteral("Start the server clock at this local time."),
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QCommandLineOption frozen(QStringLiteral("frozen"),
                                    QStringLiteral("Keep the server clock still until moved."));
    const QCommandLineOption zone(QStringLiteral("zone"),
                                  QStringLiteral("Time zone of the server clock (default: the system's)."),
                                  QStringLiteral("zone"));
    const QCommandLineOption ttl(
        QStringLiteral("session-ttl"),
        QStringLiteral("Idle seconds after which a session expires (0: never; default: the scenario's)."),
        QStringLiteral("seconds"));
    // Repeatable: each value is parsed with Fault::parse further down, in the order given.
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Inject a fault: MATCH=KIND[:ARG][@COUNT]; repeatable. Kinds: %1.")
                                       .arg(Fault::kinds().join(QStringLiteral(", "))),
                                   QStringLiteral("rule"));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Append every request to this JSON-lines file."),
                                    QStringLiteral("file"));
    const QCommandLineOption timeLimit(QStringLiteral("time-limit"),
                                       QStringLiteral("Stop after this many seconds (real time)."),
                                       QStringLiteral("seconds"));
    const QCommandLineOption noChanges(QStringLiteral("no-changes"),
                                       QStringLiteral("Leave out the scenario's scheduled list changes."));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Print only the ports line and errors."));
    const QCommandLineOption latency(
        QStringLiteral("latency"),
        QStringLiteral("Answer every request (the control endpoint's aside) this many milliseconds late."),
        QStringLiteral("ms"));
    parser.addOptions({config, scenario, portalPort, pushPort, now, frozen, zone, ttl, fault, record, timeLimit,
                       noChanges, quiet, latency});
    // On --help or an unknown option, process prints and exits the program itself.
    parser.process(app);

    // Prints the reason with the program prefix and yields 2, so each check can simply return
    // die(...).
    auto die = [](const QString &why) {
        err() << "portal-sim: " << why << Qt::endl;
        return 2;
    };
    if (!parser.positionalArguments().isEmpty())
        return die(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    tide::Settings &settings = tide::Settings::instance();
    // An explicit --config must load; the default file is loaded only when it exists, and a
    // missing default leaves the settings as they are.
    const QString settingsFile = parser.isSet(config) ? parser.value(config) : tide::Settings::defaultFile();
    if (parser.isSet(config) || QFileInfo::exists(settingsFile)) {
        QString why;
        if (!settings.load(settingsFile, &why))
            return die(QStringLiteral("cannot use the settings file %1: %2").arg(settingsFile, why));
    }

    QTimeZone tz = QTimeZone::systemTimeZone();
    if (parser.isSet(zone)) {
        // The zone is looked up by its textual id; an unknown id gives an invalid zone, which is
        // refused.
        tz = QTimeZone(parser.value(zone).toUtf8());
        if (!tz.isValid())
            return die(QStringLiteral("unknown time zone %1").arg(parser.value(zone)));
    }
    SimClock clock(tz);
    // The start time is set before freezing, so --frozen together with --now holds the clock at
    // the given moment.
    if (parser.isSet(now)) {
        const QDateTime t = clock.parse(parser.value(now));
        if (!t.isValid())
            return die(QStringLiteral("--now wants \"yyyy-MM-dd HH:mm:ss\""));
        clock.set(t);
    }
    clock.setFrozen(parser.isSet(frozen));

    // When the option is absent, the fallback is returned with ok left true; otherwise toInt
    // clears ok on text that is not a whole number, e.g. "--latency 5x" gives ok false and a
    // refusal.
    auto number = [&](const QCommandLineOption &o, int fallback, bool *ok) {
        *ok = true;
        if (!parser.isSet(o))
            return fallback;
        return parser.value(o).toInt(ok);
    };
    bool ok = true;
    PortalConfig pc;
    pc.soapPath = settings.value(QStringLiteral("portal/path"));
    pc.serviceNamespace = settings.serviceNamespace();
    pc.iv = settings.aesIv();
    pc.loginKeyPrefix = settings.loginKeyPrefix();
    pc.pushPath = settings.value(QStringLiteral("push/path"));
    pc.storeId = settings.storeId();
    pc.payPath = settings.value(QStringLiteral("web/payPath"));
    pc.browserHeaderKey = settings.value(QStringLiteral("browser/headerKey"));
    pc.inviteAlphabet = settings.inviteAlphabet();
    pc.scheduledChanges = !parser.isSet(noChanges);
    // -1 is the fallback meaning the scenario's value, so a negative number is refused only when
    // the user actually gave the option: "--session-ttl -1" is rejected.
    pc.sessionTtlSeconds = number(ttl, -1, &ok);
    if (!ok || (parser.isSet(ttl) && pc.sessionTtlSeconds < 0))
        return die(QStringLiteral("--session-ttl wants a number of seconds"));
    // 0 asks for a free port; the 0..65535 check keeps the later quint16 casts exact.
    const int portalPortValue = number(portalPort, settings.intValue(QStringLiteral("portal/port")), &ok);
    if (!ok || portalPortValue < 0 || portalPortValue > 65535)
        return die(QStringLiteral("bad portal port"));
    const int pushPortValue = number(pushPort, settings.intValue(QStringLiteral("push/port")), &ok);
    if (!ok || pushPortValue < 0 || pushPortValue > 65535)
        return die(QStringLiteral("bad push port"));
    // 0, the default, means no time limit, and no timer is started for it.
    const int limit = number(timeLimit, 0, &ok);
    if (!ok || limit < 0)
        return die(QStringLiteral("--time-limit wants a number of seconds"));
    pc.latencyMs = number(latency, 0, &ok);
    if (!ok || pc.latencyMs < 0)
        return die(QStringLiteral("--latency wants a number of milliseconds"));

    // The portal keeps a pointer to the clock; both live in this frame until exec returns.
    Portal portal(pc, &clock);
    QString error;
    // Without --scenario, the built-in file is read from the Qt resource system.
    const QString scenarioFile =
        parser.isSet(scenario) ? parser.value(scenario) : QStringLiteral(":/portal-sim/yunze.json");
    if (!portal.loadScenario(scenarioFile, &error))
        return die(error);
    // The first rule that fails to parse stops the start with its message; earlier rules are
    // already added.
    for (const QString &rule : parser.values(fault)) {
        Fault f;
        if (!Fault::parse(rule, f, &error))
            return die(error);
        portal.addFault(f);
    }
    // Recording starts before listening, so it is in place before any request can arrive.
    if (parser.isSet(record) && !portal.startRecording(parser.value(record), &error))
        return die(error);
    if (!portal.listen(quint16(portalPortValue), quint16(pushPortValue), &error))
        return die(error);

    // Made only after the servers are up; a failure here still ends with code 2.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return die(QStringLiteral("cannot make the signal pipe"));
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    // Drains the one byte written by onSignal so the notifier does not fire again for it, then
    // quits the loop.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char c;
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &c, 1);
        if (!parser.isSet(quiet))
            out() << "portal-sim: stopping on a signal" << Qt::endl;
        app.quit();
    });
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // The limit counts real seconds and is independent of the server clock, which may be frozen or
    // moved.
    if (limit > 0) {
        QTimer::singleShot(std::chrono::seconds(limit), &app, [&] {
            if (!parser.isSet(quiet))
                out() << "portal-sim: time limit reached" << Qt::endl;
            app.quit();
        });
    }
    // Lets the portal end the run on request, e.g. from its control endpoint.
    QObject::connect(&portal, &Portal::stopRequested, &app, &QCoreApplication::quit);

    // Human-readable addresses, left out under --quiet.
    if (!parser.isSet(quiet)) {
        out() << "portal-sim: portal " << portal.base() << settings.value(QStringLiteral("portal/path")) << Qt::endl;
        out() << "portal-sim: push   http://127.0.0.1:" << portal.pushPort() << pc.pushPath << Qt::endl;
        out() << "portal-sim: server time " << clock.nowText() << (clock.frozen() ? " (frozen)" : "") << ", scenario "
              << scenarioFile << Qt::endl;
        out() << "portal-sim: controls listed at " << portal.base() << "/_sim/" << Qt::endl;
        if (pc.latencyMs > 0)
            out() << "portal-sim: every answer " << pc.latencyMs << " ms late" << Qt::endl;
    }
    // Always printed, even with --quiet, so whoever reads standard output learns the ports
    // actually bound when 0 was asked for.
    out() << "PORTS portal=" << portal.portalPort() << " push=" << portal.pushPort() << Qt::endl;
    // Both pipe ends are closed only after the loop ends, once nothing reads or watches them.
    const int rc = app.exec();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    return rc;
}

} // namespace portalsim
