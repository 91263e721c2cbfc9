#pragma once
// What the list downloads of the navigation page, the promotions and the
// catalogue share: the stamp a request sends, the text a download reports
// when its rows could not be kept, and the whole reply side of the lists the
// portal updates row by row under one stamp (site list, search engines, hot
// words, card contents).
//
// A list's stamp moves on only once every row of the reply is in the
// database: a reply whose rows cannot be written leaves the stamp where it
// was, so the same rows are asked for again next time.
#include "platform/Text.h"
#include "platform/threads/AsideLane.h"
#include "service/PortRequest.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <any>
#include <functional>
#include <memory>

namespace tide {

// The failure text of a download whose reply was read but could not be
// stored (the database cannot be opened or refuses a write).
QString storeFailedText();

// The stamp stored under the key as a request sends it: the empty text when
// it is empty by the shared empty test (absent, blank, "null", "(null)").
QString sentStamp(const char *key);

// One list the portal keeps by "actiontype" and id.
template <class Record>
struct IncrementalList
{
    QString action;
    QString method;
    // The key-store key the server time of each accepted reply goes under.
    const char *stampKey = nullptr;
    // Whether a reply without rows still reaches the success callback (with
    // an empty list); otherwise neither callback runs for it.
    bool successWithoutRows = false;
    QString refusedText;   // code other than 1, or a reply without a code
    QString transportText; // no reply
    // The reply's rows, in reply order ("%@" texts: a missing key "(null)").
    std::function<QList<Record>(const JsonValue &)> read;
    // Applies them to the table in one go.
    std::function<BVDataUsageDB::ListSyncResult<Record>(const QList<Record> &)> apply;
};

// Sends the list's request ("up", code 1 only, re-login on 21) with the
// payload, and applies the reply:
// - code 21: silent re-login, no callback;
// - code other than 1, or no code: failure with refusedText, nothing stored;
// - no reply: "error ..." logged, failure with transportText;
// - code 1: "finallyTimes" := the server time; then, when the message is not
//   JSON or holds no row objects, the stamp := the server time and only the
//   lists that want it get an empty list; otherwise the rows are applied and
//   the success callback gets the records added to the table, after the
//   stamp := the server time, or, when anything could not be written, the
//   failure callback gets storeFailedText() and the stamp stays.
// A long list must not hold the main thread: the reply is read on the
// replies' lane (PortRequest::readsAside), its rows read out there too, and
// applied on the store's thread (BVDataUsageDB::runAside); the stamp and the
// callbacks follow on the main thread. Replies of the lists are so read and
// applied in the order they came. A reply that has arrived before a quit is
// read, applied and stamped as the program ends, before its last writes
// (AsideLane::finishAtQuit).
template <class Record>
void sendIncrementalList(const IncrementalList<Record> &list, const QVariantMap &payload,
                         PortSuccessBlock<QList<Record>> success, PortFailureBlock failure)
{
    PortRequest request = PortRequest::up(list.action, list.method);
    request.onlyReads = true;
    request.reloginOnSessionGone = true;
    request.test = PortCodeTest::EqualsOne;
    request.payload = payload;
    // Every row names its id, by which it is added, changed or removed.
    request.holdsWhatItNeeds = [](const JsonValue &json) { return isRowList(json, {u"id"}); };
    request.readsAside = true;
    request.readAside = [read = list.read](const PortReply &reply) {
        return std::any(reply.json ? read(*reply.json) : QList<Record>());
    };
    request.accepted = [list, success, failure](const PortReply &reply) {
        const QList<Record> rows = std::any_cast<QList<Record>>(reply.read);
        const Text serverTime = reply.soap.SOAPXMLDataServertime();
        if (rows.isEmpty()) {
            BVEncryptionKeyStore::store(serverTime, list.stampKey);
            if (list.successWithoutRows && success)
                success(QList<Record>());
            return;
        }
        // What follows on the main thread: made and let go there.
        using Result = BVDataUsageDB::ListSyncResult<Record>;
        auto answer = std::make_shared<std::function<void(const Result &)>>(
            [stampKey = list.stampKey, serverTime, success, failure, handling = reply.handling](const Result &result) {
                if (!result.allWritten) {
                    if (failure)
                        failure(storeFailedText());
                    return;
                }
                BVEncryptionKeyStore::store(serverTime, stampKey);
                if (success)
                    success(result.inserted);
            });
        BVDataUsageDB::runAside(
            [apply = list.apply, rows, answer]() -> BVDataUsageDB::AsideAnswer {
                const Result result = apply(rows);
                return [answer, result] { (*answer)(result); };
            },
            AsideLane::AtQuit::Finished);
    };
    request.failed = [list, failure](const PortFailure &why) {
        if (failure)
            failure(why.transport() ? list.transportText : list.refusedText);
    };
    request.send();
}

} // namespace tide
