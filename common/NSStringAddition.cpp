/*
 * Provides text helpers built on Qt. They cover emptiness checks for optional texts and JSON
 * values, pattern checks for mobile numbers, web links and domains, and an installed-kit check by
 * link scheme. Others make invitation codes, mask numbers, stamp the date from tide::Clock and
 * format megabyte amounts. Each pattern is compiled once, on first use, through icuPattern.
 */
#include "common/NSStringAddition.h"

#include "common/LogCategories.h"
#include "platform/Settings.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Clock.h"
#include "platform/ui/Fonts.h"

#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTextLayout>
#include <QUrl>
#include <cmath>

using tide::Text;

namespace {
// The patterns are written in the phone's regular-expression dialect (ICU):
// "\d" and "\w" are Unicode classes, alternatives are tried in order and "."
// stops at every kind of line break. PCRE2 with Unicode properties and the
// "any line break" convention reads them the same way.
QRegularExpression icuPattern(const QString &pattern, bool wholeText)
{
    // (*ANY) makes every kind of line break end a line. For a whole-text match the pattern is
    // wrapped in \A(?:…)\z, so it must cover the entire string and its alternatives stay grouped.
    const QString full = wholeText ? QStringLiteral("(*ANY)\\A(?:%1)\\z").arg(pattern)
                                   : QStringLiteral("(*ANY)%1").arg(pattern);
    QRegularExpression re(full, QRegularExpression::UseUnicodePropertiesOption);
    Q_ASSERT(re.isValid());
    return re;
}

const QRegularExpression &mobileNumberPattern()
{
    // A 1 followed by ten digits, eleven in all; with Unicode properties on, \d also accepts
    // decimal digits of other scripts.
    static const QRegularExpression re = icuPattern(QStringLiteral("^(1)\\d{10}$"), true);
    return re;
}

const QRegularExpression &webLinkPattern()
{
    static const QRegularExpression re = icuPattern(
        QStringLiteral("((http[s]{0,1}|ftp)://[a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})(:\\d+)?"
                       "(/[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/=<>]*)?)|(www.[a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})"
                       "(:\\d+)?(/[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/=<>]*)?)"),
        true);
    return re;
}

const QRegularExpression &domainPattern()
{
    // Not anchored, so match() finds the first name followed by a listed suffix anywhere in the
    // text, plus any trailing country parts such as .cn or .uk.
    static const QRegularExpression re = icuPattern(
        QStringLiteral("[\\w-]+\\.(com|net|org|gov|cc|biz|info|cn|co|tv|me|tel|asia|fm|edu|mil|name|mobi|int|arpa|"
                       "biz|pro|coop|aero|museum)(\\.(cn|hk|tw|jp|uk))*"),
        false);
    return re;
}

// The phone's whitespace set: the space separators and the tab, not the line
// breaks.
bool isBlank(QChar c)
{
    // Separator_Space covers the ordinary and no-break spaces but no line breaks, so a text of
    // newlines is not blank.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString nowAs(const QString &format)
{
    return tide::Clock::now().toString(format);
}

// Whether a text starts with a number as the floating-point reading of a text
// takes it: blanks, an optional sign, then digits or a point and a digit.
bool startsWithNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    auto digitAt = [&](qsizetype k) { return k < text.size() && text.at(k) >= u'0' && text.at(k) <= u'9'; };
    // " -.5x" counts as starting with a number, while "abc", "." and "-" do not.
    return digitAt(i) || (i < text.size() && text.at(i) == u'.' && digitAt(i + 1));
}

} // namespace

bool NSStringAddition::isEmpty(const Text &value)
{
    if (!value)
        return true;
    const QString &v = *value;
    // A text of only spaces and tabs counts as empty, as do the literal words null and (null).
    if (trimBlanks(v).isEmpty())
        return true;
    if (v == QLatin1String("null"))
        return true;
    if (v == QLatin1String("(null)"))
        return true;
    return v.isEmpty();
}

bool NSStringAddition::isEmpty(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return true;
    case QJsonValue::String:
        // A JSON string goes through the text rules above; numbers, booleans, arrays and objects
        // are not empty.
        return isEmpty(Text(value.toString()));
    default:
        return false;
    }
}

bool NSStringAddition::isFitYunzeRegexWithString(const Text &text)
{
    return text && mobileNumberPattern().match(*text).hasMatch();
}

bool NSStringAddition::APCheckIfAppInstalled2(const Text &address)
{
    if (!address)
        return false;
    // StrictMode marks malformed links invalid, and a link without a scheme is refused as well.
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    static const QStringList alwaysThere = {"http", "https", "mailto", "tel", "sms"};
    if (alwaysThere.contains(scheme))
        return true;
    // The setting holds a comma-separated list of kit names; each is trimmed and lower-cased
    // before it is compared with the scheme.
    const QStringList installed = tide::Settings::instance().value("kits/installed").split(u',', Qt::SkipEmptyParts);
    for (const QString &name : installed) {
        const QString n = name.trimmed().toLower();
        if (n == scheme)
            return true;
        // The QQ platform answers to its own schemes.
        if (n == QLatin1String("qq") && (scheme == QLatin1String("mqq") || scheme == QLatin1String("mqqapi")))
            return true;
    }
    return false;
}

QString NSStringAddition::getExpendCodeFromIPhoneNumber(const Text &phone)
{
    const QString s = tide::formatObject(phone);
    if (isEmpty(Text(s)))
        return QString();
    const QString alphabet = tide::Settings::instance().inviteAlphabet();
    // Each base-32 digit indexes the alphabet, so it must have exactly 32 symbols; otherwise a
    // warning is logged and an empty code returned.
    if (alphabet.size() != 32) {
        qCWarning(lcText) << "invitation codes: the alphabet setting must have 32 symbols, it has" << alphabet.size();
        return QString();
    }
    long long v = tide::longLongValue(s);
    QString code;
    // Digits are taken least significant first and prepended: 33 gives index 1 and then index 1,
    // two symbols. Zero or a negative value gives an empty code.
    while (v > 0) {
        code.prepend(alphabet.at(int(v % 32)));
        v /= 32;
    }
    return code;
}

QString NSStringAddition::MarkSomeSubstringFromAnPhoneNumber(const Text &phone)
{
    if (!phone)
        return QStringLiteral("");
    QString masked = *phone;
    // Indexes 3 to 6 become stars, so "12345678901" gives "123****8901"; a text of four characters
    // has only its last one masked.
    for (qsizetype i = 3; i <= 6 && i < masked.size(); ++i)
        masked[i] = u'*';
    return masked;
}

Text NSStringAddition::getMyVersion()
{
    const QString version = tide::DeviceInfo::appVersion();
    // An empty version is reported as no value.
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

Text NSStringAddition::getMYDataBaseVersin()
{
    // The program's package information has no database-version entry; the
    // schema version lives in the user defaults.
    return std::nullopt;
}

QString NSStringAddition::getnowTimewithYMDHMS()
{
    return nowAs(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString NSStringAddition::getnowTimeWithYMd()
{
    return nowAs(QStringLiteral("yyyy-MM-dd"));
}

QString NSStringAddition::getnowTimeWithZWYMd()
{
    return nowAs(QStringLiteral("yyyy年MM月dd日"));
}

QString NSStringAddition::getnowTimeWithYM()
{
    return nowAs(QStringLiteral("yyyyMM"));
}

QString NSStringAddition::getnowTimeWithdd()
{
    return nowAs(QStringLiteral("HH"));
}

Text NSStringAddition::getAfterOneDayTimeWithYMd(const Text &day)
{
    if (isEmpty(day))
        return std::nullopt;
    const QDate date = QDate::fromString(*day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    // The next calendar day, whatever the length of this one in the local
    // zone.
    return date.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
}

Text NSStringAddition::deleleKuoHao(const Text &token)
{
    if (isEmpty(token))
        return std::nullopt;
    const QString &t = *token;
    // Texts of one or two characters come back unchanged.
    if (t.size() < 3)
        return t;
    // "<abc>" gives "abc", with the first and last characters dropped; a longer text not starting
    // with "<" gives nothing.
    if (t.startsWith(u'<'))
        return t.mid(1, t.size() - 2);
    return std::nullopt;
}

Text NSStringAddition::getQianSUFomatterFlow(const Text &megabytes)
{
    if (!megabytes || !startsWithNumber(*megabytes))
        return std::nullopt;
    const float f = tide::floatValue(*megabytes);
    // 500 gives "500.00MB"; 1536 gives 1 GB and a remainder of 512, "1GB512.00MB"; 2048 gives
    // "2GB".
    if (f < 1024)
        return tide::cformat("%.2fMB", double(f));
    const int g = int(f / 1024);
    const float r = f - 1024.0f * float(g);
    if (r > 0)
        return tide::cformat("%dGB%.2fMB", g, double(r));
    return tide::cformat("%dGB", g);
}

Text NSStringAddition::getQianSUFomatterFlowInRecomandView(const Text &megabytes)
{
    if (!megabytes || !startsWithNumber(*megabytes))
        return std::nullopt;
    const float f = tide::floatValue(*megabytes);
    // Only whole gigabytes switch units: 2048 gives "2GB", while 1500 and 1024.5 stay in
    // megabytes, written as intValue reads the text.
    if (f < 1024 || std::fmod(f, 1024.0f) != 0.0f)
        return tide::cformat("%dMB", tide::intValue(*megabytes));
    return tide::cformat("%dGB", int(f / 1024));
}

QString NSStringAddition::getYunZeLiuliangBaoString(const Text &megabytes)
{
    const int n = megabytes ? tide::intValue(*megabytes) : 0;
    // "2048" gives "2G"; "500" or "1500" keeps the text as formatObject renders it, with "M"
    // appended.
    if (n < 1024 || n % 1024 != 0)
        return tide::formatObject(megabytes) + QLatin1Char('M');
    return tide::cformat("%dG", n / 1024);
}

QString NSStringAddition::wheatherDisplaySign(const Text &text)
{
    if (text) {
        // Only the part before the first comma is shown, so "a,b,c" gives "a"; a text without a
        // comma is returned whole through formatObject.
        const qsizetype comma = text->indexOf(u',');
        if (comma >= 0)
            return text->left(comma);
    }
    return tide::formatObject(text);
}

QSizeF NSStringAddition::getSizeWith(const Text &text, const QSizeF &andSize, float andfontsize)
{
    if (!text || text->isEmpty())
        return QSizeF(0, 0);
    const QFont font = tide::Fonts::system(andfontsize);
    const QFontMetricsF metrics(font);
    qreal width = 0;
    qreal height = 0;
    // Each paragraph is laid out on its own; lines wrap at word boundaries, or
    // anywhere when a word is wider than the box.
    const QStringList paragraphs = text->split(u'\n');
    // Once a line would pass the box height, the remaining paragraphs are skipped as well.
    bool full = false;
    for (const QString &paragraph : paragraphs) {
        if (full)
            break;
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(andSize.width());
            const qreal lineHeight = metrics.lineSpacing();
            // The height > 0 test lets the first line count even when the box is lower than one
            // line.
            if (height > 0 && height + lineHeight > andSize.height()) {
                full = true;
                break;
            }
            height += lineHeight;
            // The result is the width of the widest line, capped at the box width.
            width = std::max(width, std::min<qreal>(line.naturalTextWidth(), andSize.width()));
        }
        layout.endLayout();
    }
    return QSizeF(width, height);
}

bool NSStringAddition::isUrlLink(const Text &text)
{
    return text && webLinkPattern().match(*text).hasMatch();
}

Text NSStringAddition::getTopDomainWithUrlStr(const Text &url)
{
    if (!url)
        return std::nullopt;
    const QRegularExpressionMatch m = domainPattern().match(*url);
    if (!m.hasMatch())
        return std::nullopt;
    const QString result = m.captured(0);
    qCDebug(lcText).noquote() << "result =" << result;
    return result;
}

Text NSStringAddition::getDomainNameWithUrlStr(const Text &url)
{
    if (!url)
        return std::nullopt;
    const QRegularExpressionMatch m = domainPattern().match(*url);
    if (!m.hasMatch())
        return std::nullopt;
    const QString upToMatch = url->left(m.capturedEnd(0));
    const QString result = upToMatch.split(QStringLiteral("//")).last();
    qCDebug(lcText).noquote() << "result =" << result;
    return result;
}
