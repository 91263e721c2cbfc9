#pragma once
// What a request's callbacks reported, for the tests of the request classes.
#include "platform/Text.h"
#include "service/PortRequest.h"

#include <QString>
#include <functional>

namespace portaltest {

template <class Result>
struct Reported
{
    int successes = 0;
    int failures = 0;
    Result result{};
    QString text;         // the failure text
    bool failureHadText = true;

    int calls() const { return successes + failures; }
    PortSuccessBlock<Result> onSuccess()
    {
        return [this](const Result &r) {
            ++successes;
            result = r;
        };
    }
    PortFailureBlock onFailure()
    {
        return [this](const QString &t) {
            ++failures;
            text = t;
        };
    }
    // A failure callback that may receive no text.
    std::function<void(const tide::Text &)> onOptionalFailure()
    {
        return [this](const tide::Text &t) {
            ++failures;
            failureHadText = t.has_value();
            text = t.value_or(QString());
        };
    }
};

// What any request's callbacks reported, whatever the types they hand on.
struct Heard
{
    int successes = 0;
    int failures = 0;
    QString text; // the failure text

    int calls() const { return successes + failures; }
    template <class... Results>
    std::function<void(const Results &...)> success()
    {
        return [this](const Results &...) { ++successes; };
    }
    PortFailureBlock failure()
    {
        return [this](const QString &t) {
            ++failures;
            text = t;
        };
    }
};

// Two texts handed to a success callback.
struct TwoTexts
{
    int successes = 0;
    int failures = 0;
    QString first, second, text;

    int calls() const { return successes + failures; }
    std::function<void(const QString &, const QString &)> onSuccess()
    {
        return [this](const QString &a, const QString &b) {
            ++successes;
            first = a;
            second = b;
        };
    }
    PortFailureBlock onFailure()
    {
        return [this](const QString &t) {
            ++failures;
            text = t;
        };
    }
};

// Makes every insert into the table fail, as a full or damaged database would.
bool refuseInserts(const QString &table);

} // namespace portaltest
