#pragma once
// Qt's HTTP client, for the downloads that may safely be asked for again
// (pictures). Every request made through it has a 30-second transfer time-out
// unless the request sets its own. Requests that must go out exactly once
// (the portal, the push-token form, the store look-up) use tide::HttpClient.
class QNetworkAccessManager;

namespace tide {

QNetworkAccessManager *networkManager();

} // namespace tide
