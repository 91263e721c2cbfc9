#pragma once
// Small text helpers every screen and request uses: the empty test, the
// mobile-number and web-link tests, today's date in the program's fixed text
// formats, invitation codes, masked phone numbers, package sizes, the push
// token without its brackets, the top domain and host name of an address and
// the drawn size of a text. All are stateless; "now" comes from tide::Clock.
#include "platform/Text.h"

#include <QJsonValue>
#include <QSizeF>
#include <QString>

class NSStringAddition
{
public:
    // True for an absent value, a text that is blank once spaces and tabs are
    // trimmed (line breaks are not trimmed), "null", "(null)" and "". The
    // comparisons are exact: " null" and "NULL" are not empty.
    static bool isEmpty(const tide::Text &value);
    static bool isEmpty(const QString &value) { return isEmpty(tide::Text(value)); }
    static bool isEmpty(const char *value) { return isEmpty(value ? tide::Text(QString::fromUtf8(value)) : tide::Text()); }
    // A value taken from a JSON reply: missing and null are empty, a text is
    // tested as above, any other value (a number, true/false, a list or an
    // object) is not empty.
    static bool isEmpty(const QJsonValue &value);

    // A mobile number: "1" followed by exactly ten digits, the whole text.
    static bool isFitYunzeRegexWithString(const tide::Text &text);

    // Whether the address's scheme can be opened on this device: the web, mail,
    // phone and message schemes always, the sharing platforms' schemes when
    // the setting "kits/installed" names them.
    static bool APCheckIfAppInstalled2(const tide::Text &address);

    // The invitation code of a phone number: its integer value in base 32 over
    // the alphabet the portal shares (setting "invite/alphabet"), most
    // significant symbol first; "" for an empty value or a value <= 0.
    static QString getExpendCodeFromIPhoneNumber(const tide::Text &phone);

    // The characters at positions 3 to 6 replaced by "*".
    static QString MarkSomeSubstringFromAnPhoneNumber(const tide::Text &phone);

    // The program's short version.
    static tide::Text getMyVersion();
    // The package's database version entry; the package carries none.
    static tide::Text getMYDataBaseVersin();

    // Now, as "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "yyyy年MM月dd日", "yyyyMM"
    // and "HH" (the hour, despite the name).
    static QString getnowTimewithYMDHMS();
    static QString getnowTimeWithYMd();
    static QString getnowTimeWithZWYMd();
    static QString getnowTimeWithYM();
    static QString getnowTimeWithdd();

    // The calendar day after a "yyyy-MM-dd" day; absent for an empty value or
    // a text that is no such day.
    static tide::Text getAfterOneDayTimeWithYMd(const tide::Text &day);

    // The push token without its angle brackets: absent when empty, unchanged
    // below 3 characters, the first and last character dropped when it begins
    // with "<", else absent.
    static tide::Text deleleKuoHao(const tide::Text &token);

    // Megabyte amounts as "%.2fMB", "%dGB%.2fMB" or "%dGB"; absent when the
    // text does not start with a number.
    static tide::Text getQianSUFomatterFlow(const tide::Text &megabytes);
    // Megabyte amounts as "%dMB", or "%dGB" for whole multiples of 1024 MB;
    // absent when the text does not start with a number.
    static tide::Text getQianSUFomatterFlowInRecomandView(const tide::Text &megabytes);
    // Package size: the text and "M" below 1024 or when not a whole number of
    // GB, else "%dG".
    static QString getYunZeLiuliangBaoString(const tide::Text &megabytes);

    // The text before the first comma, or the whole text; "(null)" for an
    // absent value.
    static QString wheatherDisplaySign(const tide::Text &text);

    // The size a text takes in the system font of the given point size,
    // wrapped inside the limiting width and cut to the limiting height.
    static QSizeF getSizeWith(const tide::Text &text, const QSizeF &andSize, float andfontsize);

    // A web link: the whole text is an http, https or ftp address, or starts
    // with "www".
    static bool isUrlLink(const tide::Text &text);

    // The top domain of an address (a name label, its generic ending and any
    // country endings after it), or absent.
    static tide::Text getTopDomainWithUrlStr(const tide::Text &url);
    // The host name of an address up to and including its top domain, or
    // absent.
    static tide::Text getDomainNameWithUrlStr(const tide::Text &url);
};
