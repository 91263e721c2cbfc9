#pragma once
// The usage statistics the portal collects: how often the counted screens are
// opened, kept in userActionTable and uploaded at most once a day.
//
// Counting (each counted screen, with its code):
//     tide::UsageStatistics::storeUsersActionInDBWithViewCode("3");
// Uploading (the usage tab, each time it has appeared, before it counts
// itself):
//     if (const auto upload = tide::UsageStatistics::pendingUpload())
//         ...send tide::UsageStatistics::uploadEntries(upload->rows)...
//         on success: tide::UsageStatistics::uploadSucceeded(*upload);
//         on failure: nothing (the counts go with the next upload)
#include "store/UsersActionsDatas.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

namespace tide {

class UsageStatistics
{
public:
    // Counts one opening of the screen with this code: every row of the code
    // takes the row's count plus one (a count that is not a number counts as
    // 0) and the time now; a code without a row gets a row with "1".
    static void storeUsersActionInDBWithViewCode(const QString &code);

    struct Upload
    {
        QString day; // "yyyy-MM-dd" the upload was made for
        QList<UsersActionsDatas> rows;
        // Bookkeeping for uploadSucceeded: how much of each code had been
        // taken off by accepted uploads when this one was made.
        QHash<QString, qint64> removedBefore;
    };
    // What to upload now: nothing when today's upload was accepted already
    // ("upLoadUserActionsTime"), nothing is counted, or the run's database
    // went on in memory (the sent counts could not be taken off the file).
    static std::optional<Upload> pendingUpload();
    // The list the upload sends: one map {"cfunid", "clicks", "ceneratedate"}
    // per row, in stored order (an absent value as null).
    static QVariantList uploadEntries(const QList<UsersActionsDatas> &rows);
    // The portal accepted the upload: marks its day as uploaded and removes
    // the counts it sent; counts made while it was under way stay, also when
    // two uploads overlap (each count is removed once).
    static void uploadSucceeded(const Upload &upload);
};

} // namespace tide
