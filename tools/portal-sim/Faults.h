#pragma once
// Faults the portal injects on purpose, per operation, each given by a rule:
//   MATCH=KIND[:ARG][@COUNT]
// MATCH is a method name ("getFees"), a login kind ("toPassWord"),
// "ACTION/METHOD", "up", "down" or "login" for every request of that
// operation, "putiostoken" (push form), "lookup" (store), or "*" for all.
// KIND is one of the names in Fault::kinds(). COUNT limits how many requests
// it hits (default: every one). A "hold" keeps the answers back until the
// control endpoint releases them ("POST /_sim/release"), which ends the hold
// too; so a test sees a request under way for exactly as long as it needs,
// however slow the machine.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace portalsim {

struct Fault
{
    QString match;
    QString kind;
    QString arg;
    int remaining = -1; // -1: no limit

    static const QStringList &kinds();
    static bool parse(const QString &rule, Fault &out, QString *error);
    QString rule() const;
    QJsonObject toJson() const;
};

struct RequestName
{
    QString operation; // "up", "down", "login", "push", "store"
    QString action;
    QString method;    // method, login kind, "putiostoken" or "lookup"
};

struct FaultHits
{
    RequestName name; // the request they hit
    int delayMs = 0;
    bool hold = false;          // kept back until released
    std::optional<Fault> fault; // the first matching fault other than a delay or a hold
};

class FaultSet
{
public:
    void add(const Fault &fault) { m_faults.push_back(fault); }
    void clear() { m_faults.clear(); }
    // Ends the holds given with this MATCH ("*": every hold).
    void endHolds(const QString &match);
    const std::vector<Fault> &all() const { return m_faults; }
    // Finds and uses up the faults that hit this request.
    FaultHits take(const RequestName &name);
    // Whether a MATCH (as in a fault) names the request.
    static bool matches(const QString &match, const RequestName &name);

private:
    std::vector<Fault> m_faults;
};

} // namespace portalsim
