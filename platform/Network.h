#pragma once
// The program's one HTTP client. Every request made through it has a 30-second
// transfer time-out unless the request sets its own.
class QNetworkAccessManager;

namespace tide {

QNetworkAccessManager *networkManager();

} // namespace tide
