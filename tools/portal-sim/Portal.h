#pragma once
// The simulated portal of 云泽通信: the SOAP service with its logins and
// sessions, the push server's token form, the store look-up, the operator's
// web pages and pictures, and the control endpoint under "/_sim/".
#include "Faults.h"
#include "HttpServer.h"
#include "Recorder.h"
#include "Scenario.h"
#include "SimClock.h"
#include "SimCrypto.h"

#include <QJsonDocument>
#include <QObject>
#include <functional>
#include <map>
#include <memory>

namespace portalsim {

class WebContent;

struct PortalConfig
{
    QString soapPath = QStringLiteral("/portalServer/services/PortalService");
    QString serviceNamespace;
    QByteArray iv;
    QString loginKeyPrefix;
    QString pushPath = QStringLiteral("/iosPush/putiostoken.do");
    QString storeId;
    QString payPath = QStringLiteral("/pay.html");
    QString browserHeaderKey;
    QString inviteAlphabet;
    int sessionTtlSeconds = -1; // -1: the scenario's value
    int latencyMs = 0;          // every answer but the control endpoint's this much later
    bool scheduledChanges = true;
};

struct Session
{
    QString device;
    QString key;
    QString phone;
    QString kind;
    QDateTime loginAt;
    QDateTime lastUsed;
};

class Portal : public QObject
{
    Q_OBJECT
public:
    Portal(PortalConfig config, SimClock *clock, QObject *parent = nullptr);
    ~Portal() override;

    // The scenario as a file, or the JSON text itself.
    bool loadScenario(const QString &path, QString *error);
    bool loadScenarioText(const QByteArray &json, QString *error);
    bool startRecording(const QString &path, QString *error);
    void addFault(const Fault &fault);

    bool listen(quint16 portalPort, quint16 pushPort, QString *error);
    quint16 portalPort() const;
    quint16 pushPort() const;
    QString base() const;

    // The outcome of one operation before it is put on the wire.
    struct Outcome
    {
        QString code = QStringLiteral("0");
        QString key;
        QString message;     // plain text: JSON, or a failure text
        bool encrypt = false; // "down" replies that succeed go out encrypted
        QString note;
    };

signals:
    void stopRequested();

private:
    struct Call;

    void handlePortal(const HttpRequest &request, const HttpReplier &replier);
    void handlePush(const HttpRequest &request, const HttpReplier &replier);
    void handleSoap(const HttpRequest &request, const HttpReplier &replier);
    void handleStore(const HttpRequest &request, const HttpReplier &replier, QJsonObject entry);
    void handleControl(const HttpRequest &request, const HttpReplier &replier);
    void handleWeb(const HttpRequest &request, const HttpReplier &replier, QJsonObject entry);

    QJsonObject startEntry(const HttpRequest &request, const QString &server);
    void finish(const HttpReplier &replier, const HttpResponse &response, QJsonObject entry, int delayMs);
    // Answers as the faults that hit the request say: later, or when released.
    void finish(const HttpReplier &replier, const HttpResponse &response, QJsonObject entry, const FaultHits &hits);
    // Ends the holds given with the match and lets the held answers of the
    // requests it names go, oldest first; how many.
    int release(const QString &match);
    QJsonArray heldJson(const QString &match) const;

    Outcome login(Call &call);
    Outcome down(Call &call);
    Outcome up(Call &call);
    Outcome dispatch(Call &call);

    Outcome randomCode(Call &call);
    Outcome packageBalance(Call &call);
    Outcome fees(Call &call);
    Outcome history(Call &call);
    Outcome everyDay(Call &call);
    Outcome catalogue(Call &call);
    Outcome order(Call &call);
    Outcome promotions(Call &call);
    Outcome deviceInfo(Call &call);
    Outcome signInfo(Call &call);
    Outcome signIn(Call &call);
    Outcome modules(Call &call);
    Outcome incrementalList(Call &call, const QString &list);
    Outcome cardContents(Call &call);
    Outcome cardOrder(Call &call);
    Outcome uploadLog(Call &call);
    Outcome feedback(Call &call);
    Outcome spreadRecords(Call &call);
    Outcome spreadRanks(Call &call);
    Outcome myRank(Call &call);
    Outcome confirmRelation(Call &call);

    TemplateContext templates() const;
    QJsonValue expanded(const QJsonValue &value) const;
    void served(const QString &list);
    bool applyChange(const QString &list, const QString &op, QJsonObject row, QString *error);
    int sessionTtl() const;
    QString newSessionKey();
    QString loginKeyFor(const QString &device) const;
    QString inviterFor(const QString &code) const;
    void resetState();

    PortalConfig m_config;
    SimClock *m_clock;
    SimCrypto m_crypto;
    Scenario m_scenario;
    QString m_scenarioPath;
    QByteArray m_scenarioText;
    std::vector<Fault> m_startFaults;
    FaultSet m_faults;
    // Answers kept back by a "hold" fault, oldest first.
    struct Held
    {
        RequestName name;
        std::function<void()> answer;
    };
    std::vector<Held> m_held;
    Recorder m_recorder;
    std::map<QString, Session> m_sessions; // by device identifier
    struct SentCode
    {
        QString code;
        QDateTime sentAt;
    };
    std::map<QString, SentCode> m_codes; // by phone number
    QJsonArray m_outbox;
    std::map<QString, int> m_served;
    int m_orderSerial = 0;
    std::unique_ptr<HttpServer> m_portal;
    std::unique_ptr<HttpServer> m_push;
    std::unique_ptr<WebContent> m_web;
    friend class WebContent;
};

QString compactJson(const QJsonValue &value);

} // namespace portalsim
