#pragma once
// The program's one HTTP client. Every request made through it has a 30-second
// transfer time-out unless the request sets its own.
class QNetworkAccessManager;

namespace tide {

QNetworkAccessManager *networkManager();

// Puts another client in its place (nullptr: the program's own again); the
// fuzz targets answer requests this way without a network. The caller keeps
// ownership.
void setNetworkManager(QNetworkAccessManager *manager);

} // namespace tide
