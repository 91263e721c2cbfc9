#pragma once
// The pieces of HTTP/1.1's grammar (RFC 9110, section 5.6) that the client
// checks in what it sends and what it reads.
#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace tide::http {

// A character of a token (a method or a header name).
inline bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// One or more token characters.
inline bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// A header value that cannot end its line early or carry a zero byte.
inline bool isFieldValue(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Header names compare without regard to case.
inline bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

} // namespace tide::http
