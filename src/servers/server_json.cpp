/*
 * Builds JSON in two shapes. The to_json overloads copy a record's fields, and the JSON library
 * finds them by argument type, so records nested in other records convert without explicit calls.
 * server_view gives a summary of a stored server instead, with service addresses cut down to hosts
 * and the key shown as a fingerprint. environments_json and servers_field gather such objects into
 * arrays from the current lists.
 */
#include "servers/server_list.h"

#include <algorithm>

// The JSON forms of the server records: each record type maps to JSON in one to_json, keys in record order.
namespace kelm {

void to_json(OrderedJson& j, const Service& s) {
  // A braced list whose items are all pairs led by a string becomes a JSON object, so a new item
  // must keep its key first.
  j = {{"id", s.id},       {"name", s.name},       {"about", s.about}, {"start", s.start},
       {"home", s.home},   {"outside", s.outside}, {"pass", s.pass}};
}

void to_json(OrderedJson& j, const ServerBox& b) {
  j = {{"domain", b.domain},
       {"host", b.host},
       {"callsItself", b.calls_itself},
       {"verified", b.verified},
       {"fingerprint", b.fingerprint},
       {"sso", b.sso},
       {"sealed", OrderedJson(b.sealed)},
       {"updates", or_null(b.updates)}};
}

void to_json(OrderedJson& j, const Environment& e) {
  j = {{"id", e.id},
       {"name", e.name},
       {"auth", e.auth},
       {"gateway", e.gateway},
       {"tools", OrderedJson(e.tools)},
       {"media", e.media}};
  // Without a box the key is left out, not set to null, so a reader has to test whether it is
  // present.
  if (e.box) j["box"] = *e.box;
}

// The return converts implicitly through the Environment overload above.
OrderedJson environment_json(const Environment& e) { return e; }

void to_json(OrderedJson& j, const Blocked& b) {
  j = {{"key", b.key}, {"fingerprint", b.fingerprint}, {"seen", b.seen}};
}

void to_json(OrderedJson& j, const Stored& s) {
  j = {{"id", s.id},       {"address", s.address}, {"descriptor", descriptor_json(s.descriptor)},
       {"key", s.key},     {"added", s.added},     {"checked", s.checked},
       {"blocked", or_null(s.blocked)}};
}

OrderedJson environments_json() {
  OrderedJson out = OrderedJson::array();
  for (const auto& e : environment_list()) out.push_back(environment_json(e));
  return out;
}

OrderedJson server_view(const Stored& s) {
  const Descriptor& d = s.descriptor;
  OrderedJson tools = OrderedJson::array();
  // Pushing a list of two strings onto an array adds a nested array of name and host, not an
  // object.
  tools.push_back({"lessons", address_host(d.site)});
  for (std::string_view key : {"lessons", "kelmhub", "pipelines", "design", "sketch", "ai"})
    if (auto it = d.tools.find(std::string(key)); it != d.tools.end())
      tools.push_back({std::string(key), address_host(it->second)});
  OrderedJson sealed = OrderedJson::array();
  for (const auto& x : d.sealed) sealed.push_back({x.name, address_host(x.url)});
  OrderedJson sso = OrderedJson::array();
  for (const auto& p : sso_provider_table()) {
    // Walking the provider table gives the table's order, whatever order the descriptor uses, and
    // drops ids the table does not have.
    if (std::find(d.sso.begin(), d.sso.end(), p.id) == d.sso.end()) continue;
    OrderedJson hosts = OrderedJson::array();
    for (auto h : p.hosts) hosts.push_back(std::string(h));
    sso.push_back(OrderedJson::array({std::string(p.label), std::move(hosts)}));
  }
  return {{"id", s.id},
          {"address", s.address},
          {"host", address_host(s.address)},
          {"domain", d.domain},
          {"callsItself", d.name},
          {"verified", false},
          {"fingerprint", key_fingerprint(s.key)},
          {"version", d.version},
          {"signIn", address_host(d.auth.base)},
          {"tools", std::move(tools)},
          {"sealed", std::move(sealed)},
          {"sso", std::move(sso)},
          {"swayam", d.swayam},
          {"languages", d.languages},
          {"updates", d.updates ? OrderedJson(address_host(*d.updates)) : OrderedJson(nullptr)},
          {"added", s.added},
          {"checked", s.checked},
          {"blocked", or_null(s.blocked)}};
}

OrderedJson servers_field() {
  OrderedJson out = OrderedJson::array();
  // With the switch off the answer is an empty array and the list is not read.
  if (!read_servers_switch()) return out;
  server_list().with([&](const std::vector<Stored>& list) {
    for (const auto& s : list) out.push_back(server_view(s));
  });
  return out;
}

}  // namespace kelm
