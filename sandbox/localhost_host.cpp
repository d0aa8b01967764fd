/*
 * Answers one fixed path for GET and HEAD; the path is checked before the method, so a POST gets
 * 405 there and 404 anywhere else.
 */
#include "sandbox/localhost_host.h"

#include "sandbox/documents.h"

namespace velto::sandbox {

HttpResponse ServeLocalhost(Exchange& exchange) {
  if (exchange.path != "/oauth_consumer.json") return RefuseText(exchange, 404, "not found");
  if (exchange.request.method != "GET" && exchange.request.method != "HEAD") {
    return RefuseText(exchange, 405, "method not allowed");
  }
  const Config& config = exchange.state.config;
  return JsonResponse(200, ConsumerDocument(config.consumer_key, config.consumer_secret));
}

}  // namespace velto::sandbox
