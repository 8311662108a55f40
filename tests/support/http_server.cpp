/*
 * Serves one folder over cpp-httplib on a thread of its own, with each request passing through
 * Handle on a pool worker. Handle counts the request, copies the fault set for its path, builds a
 * body (JSON echo, index or file) and lets ApplyFault decide how, or whether, that body goes out.
 * The mutex guards the faults, the counts and the stop flag, and the condition variable lets Stop
 * wake workers that are sleeping or hanging. The socket helpers work on descriptors found through
 * /proc, so this code is tied to Linux.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace engine::testing {

namespace {

// Gives -1 for a character that is not a hex digit, which PercentDecode uses to leave a malformed
// escape alone. 'b' gives 98 - 97 + 10 = 11.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece, so
// the result is never empty. The pieces are views into `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// Succeeds only if the number takes up the whole text: "12x", an empty text, a leading space and a
// value too large for T all fail. ForEachSocket relies on this to pass over "." and "..".
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// The comparison is case-sensitive, so "a.PNG" is sent as application/octet-stream.
std::string ContentType(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".mp4") return "video/mp4";
  if (ext == ".txt" || ext == ".md") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// Calls `f(fd, localAddress)` for each IPv4 socket of this process until it returns true.
template <class F>
void ForEachSocket(F&& f) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    int fd = -1;
    // The directory stream has a descriptor of its own in this listing, which is skipped along
    // with the names that are not numbers.
    if (!ParseNumber(std::string_view(entry->d_name), fd) || fd == dirfd(dir)) continue;
    sockaddr_in local{};
    socklen_t ln = sizeof local;
    // getsockname fails on descriptors that are not sockets, so ordinary files and pipes drop out
    // here.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ln) != 0 ||
        local.sin_family != AF_INET) {
      continue;
    }
    // The callback may replace the descriptor it was given, as ResetConnection does, so a true
    // result ends the walk at once.
    if (f(fd, local)) break;
  }
  closedir(dir);
}

// Finds this connection's socket by its two ports and closes it with a zero linger (a TCP
// reset). The number is kept alive on a fresh unconnected socket, so the library's own later
// writes and close fail harmlessly instead of hitting a reused number.
void ResetConnection(const httplib::Request& req) {
  ForEachSocket([&](int fd, const sockaddr_in& local) {
    sockaddr_in peer{};
    socklen_t pn = sizeof peer;
    // Socket addresses hold ports in network byte order, while the request has them in host order,
    // hence ntohs. The local port alone would also match the listening socket and every other
    // client's connection; the peer port singles out this one.
    if (ntohs(local.sin_port) != req.local_port ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pn) != 0 ||
        ntohs(peer.sin_port) != req.remote_port) {
      return false;
    }
    // Linger switched on with zero seconds makes the close discard unsent data and send a reset
    // instead of the normal FIN. It must be set before dup2, which does the closing.
    const linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    const int dummy = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (dummy >= 0) {
      // dup2 closes the connection and puts the dummy under the same number in one step, so no
      // other thread can be given that number in between. The dummy's first number is then not
      // needed.
      dup2(dummy, fd);
      close(dummy);
    }
    return true;
  });
}

// The library listens with a backlog of 5: a burst of connections (a game starting many
// downloads at once) overflows it and the kernel drops handshakes, which then wait seconds for
// a retransmission. Listening again on the same socket raises the backlog.
void RaiseBacklog(int port) {
  ForEachSocket([&](int fd, const sockaddr_in& local) {
    int listening = 0;
    socklen_t len = sizeof listening;
    // Accepted connections share the server's local port; SO_ACCEPTCONN is what tells the
    // listening socket from them.
    if (ntohs(local.sin_port) != port ||
        getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) {
      return false;
    }
    listen(fd, SOMAXCONN);
    return true;
  });
}

// A self-signed certificate for 127.0.0.1, made for this server alone: no client trusts it.
std::unique_ptr<httplib::Server> MakeTlsServer() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  std::unique_ptr<httplib::Server> server;
  if (key && cert) {
    // Versions are counted from zero in the certificate, so 2 means X.509 v3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // The validity runs from one hour before now to one hour after, in seconds. A server that
    // stays up longer than that presents an expired certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-signed. The signature
    // covers all the fields, so signing has to come last.
    X509_set_issuer_name(cert, name);
    if (X509_sign(cert, key, EVP_sha256()) > 0) {
      server = std::make_unique<httplib::SSLServer>(cert, key);
    }
  }
  // OpenSSL counts references: the TLS context keeps its own, and these calls give up the ones
  // held here. Both accept null, so the failure path needs no separate cleanup. A null server
  // tells the constructor that the setup failed.
  X509_free(cert);
  EVP_PKEY_free(key);
  return server;
}

}  // namespace

// Turns "%41" into 4 * 16 + 1 = 65, the letter A. An escape that is cut short or has a non-hex
// digit is copied as it stands, so "%4" and "%zz" come out unchanged. The result may hold any
// byte, including NUL and invalid UTF-8.
std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One bad item rejects the whole text, and an empty text is rejected too, since Split gives it one
// empty item. Each condition checks the name and its argument together, so "status:99" fits no
// branch and ends in the last else. When an item is repeated, the later one wins.
std::optional<HttpFault> HttpFault::Parse(std::string_view text) {
  HttpFault f;
  for (std::string_view item : Split(text, ',')) {
    const auto colon = item.find(':');
    // Without a colon the position is npos, and substr then takes the whole item as the name.
    const std::string_view name = item.substr(0, colon);
    const std::string_view arg =
        colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);
    long n = 0;
    if (name == "hang" && arg.empty()) {
      f.hang = true;
    } else if (name == "reset" && arg.empty()) {
      f.reset = true;
    } else if (name == "loop" && arg.empty()) {
      f.redirectLoop = true;
    } else if (name == "redirect" && arg.starts_with("/")) {
      f.redirectTo = std::string(arg);
    } else if (name == "status" && ParseNumber(arg, n) && n >= 100 && n <= 599) {
      f.status = static_cast<int>(n);
    } else if (name == "delay" && ParseNumber(arg, n) && n >= 0) {
      f.delay = std::chrono::milliseconds(n);
    } else if (name == "truncate" && ParseNumber(arg, n) && n >= 0) {
      f.truncateAt = static_cast<std::size_t>(n);
    } else if ((name == "filler" || name == "filler-chunked") && ParseNumber(arg, n) && n > 0) {
      f.fillerBytes = static_cast<std::uint64_t>(n);
      // Both filler names share one branch and differ only in whether the length is announced.
      f.chunked = name == "filler-chunked";
    } else if (name == "trickle") {
      // The argument is bytes, a slash, then milliseconds: "64/20" gives pieces of 64 bytes with
      // 20 ms between them. Zero bytes is refused because trickleBytes 0 means no trickle; zero
      // milliseconds is allowed.
      const auto parts = Split(arg, '/');
      long ms = 0;
      if (parts.size() != 2 || !ParseNumber(parts[0], n) || n <= 0 || !ParseNumber(parts[1], ms) ||
          ms < 0) {
        return std::nullopt;
      }
      f.trickleBytes = static_cast<std::size_t>(n);
      f.trickleDelay = std::chrono::milliseconds(ms);
    } else {
      return std::nullopt;
    }
  }
  return f;
}

HttpServer::HttpServer(std::filesystem::path root) : HttpServer(std::move(root), Options{}) {}

HttpServer::HttpServer(std::filesystem::path root, Options options)
    : root_(std::move(root)),
      server_(options.tls ? MakeTlsServer() : std::make_unique<httplib::Server>()),
      scheme_(options.tls ? "https" : "http") {
  if (!server_ || !server_->is_valid()) {
    error_ = "cannot set up TLS";
    // A plain server that never listens takes the place of the failed one. port_ stays 0, so
    // running() reports false, and Stop has no thread to join.
    server_ = std::make_unique<httplib::Server>();
    return;
  }
  // At least one worker is needed for a request to be handled at all. The library takes ownership
  // of the pool the lambda returns.
  const int threads = std::max(options.threads, 1);
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // An idle kept-alive connection holds a worker this long after its client went quiet; it also
  // bounds how long Stop waits for one.
  server_->set_keep_alive_timeout(1);
  // The library's default shares the port (SO_REUSEPORT): a second server on a busy port would
  // "start" and take half of the connections. Only a restart over old connections is allowed.
  server_->set_socket_options([](int sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (options.logRequests) {
    server_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::printf("%s %s -> %d\n", req.method.c_str(), req.target.c_str(), res.status);
      // Standard output is buffered in blocks when it goes to a pipe or file; the flush makes each
      // line show up at once.
      std::fflush(stdout);
    });
  }
  server_->Get(".*",
               [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
  if (options.port > 0) {
    port_ = server_->bind_to_port("127.0.0.1", options.port) ? options.port : 0;
  } else {
    // The library returns a negative value when it finds no port, which is turned into 0 so that
    // one check below covers both ways of binding.
    port_ = std::max(server_->bind_to_any_port("127.0.0.1"), 0);
  }
  if (port_ <= 0) {
    error_ = "cannot listen on 127.0.0.1" +
             (options.port > 0 ? ":" + std::to_string(options.port) : std::string());
    port_ = 0;
    return;
  }
  // The port is already bound and listening here, but the accept loop has not begun, so the larger
  // backlog is in place before the constructor returns the address to a client.
  RaiseBacklog(port_);
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    // Set once the listen call has returned for whatever reason. Without it, Stop could spin for
    // ever waiting for an accept loop that had already ended.
    listenEnded_ = true;
  });
}

HttpServer::~HttpServer() { Stop(); }

std::string HttpServer::BaseUrl() const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_);
}

std::string HttpServer::Url(std::string_view path) const { return BaseUrl() + std::string(path); }

// Replaces any earlier fault of the path rather than adding to it. The key must equal the
// request's path exactly. A request already past the lookup in Handle keeps the copy it took.
void HttpServer::SetFault(const std::string& path, HttpFault fault) {
  std::lock_guard lock(mutex_);
  faults_[path] = std::move(fault);
}

void HttpServer::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

int HttpServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

void HttpServer::Wait() {
  if (thread_.joinable()) thread_.join();
}

// May be called more than once, as the destructor does after an explicit call. stopped_ is never
// cleared, so a stopped server cannot be started again.
void HttpServer::Stop() {
  {
    // The flag changes under the mutex so that a worker cannot test it, miss the notification and
    // then sleep on. Waking the workers comes before stopping the library, whose listen call waits
    // for them to finish.
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
  // The library ignores a stop that comes before its accept loop runs: wait for the loop.
  while (thread_.joinable() && !server_->is_running() && !listenEnded_) std::this_thread::yield();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

// True when the full time passed, false when the server stopped first. The mutex is released
// during the wait, so other requests carry on.
bool HttpServer::Pause(std::chrono::milliseconds how_long) {
  std::unique_lock lock(mutex_);
  return !stopping_.wait_for(lock, how_long, [this] { return stopped_; });
}

void HttpServer::Handle(const httplib::Request& req, httplib::Response& res) {
  HttpFault fault;
  {
    // The fault is copied under the lock and used after it, because ApplyFault may take the same
    // mutex and can last as long as the server runs.
    std::lock_guard lock(mutex_);
    ++counts_[req.path];
    if (const auto it = faults_.find(req.path); it != faults_.end()) fault = it->second;
  }
  std::string body, type = "application/octet-stream";
  if (fault.fillerBytes == 0) {
    if (req.path.starts_with("/echo/")) {
      // Works on the raw target and splits before decoding, so an escaped slash stays inside its
      // segment. "/echo/a%2Fb?x=1&y" gives the segments "echo" and "a/b" and the query x = "1", y
      // = "". A repeated query name keeps its last value.
      const std::string_view target = req.target;
      const auto q = target.find('?');
      nlohmann::json segments = nlohmann::json::array(), query = nlohmann::json::object();
      for (auto s : Split(target.substr(0, q).substr(1), '/')) segments.push_back(PercentDecode(s));
      if (q != std::string_view::npos) {
        for (auto pair : Split(target.substr(q + 1), '&')) {
          const auto eq = pair.find('=');
          query[PercentDecode(pair.substr(0, eq))] =
              eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1));
        }
      }
      // Decoded bytes may not be valid UTF-8, on which dump throws by default; the replace handler
      // puts U+FFFD in their place.
      body = nlohmann::json{{"target", req.target}, {"segments", segments}, {"query", query}}.dump(
          -1, ' ', false, nlohmann::json::error_handler_t::replace);
      type = "application/json";
    } else if (req.path == "/") {
      body = Index();
      type = "text/plain; charset=utf-8";
    } else if (auto file = ReadFile(req.path, type)) {
      body = std::move(*file);
    } else if (!fault.hang && !fault.reset && fault.status == 0 && fault.redirectTo.empty() &&
               !fault.redirectLoop) {
      // Reached only if no fault supplies an answer of its own. A fault with just a delay,
      // truncation or trickle does not count, so a missing file gets this 404 at once.
      res.status = 404;
      res.set_content("Not found\n", "text/plain");
      return;
    }
  }
  // False means the connection was reset or the server is stopping, so there is no real answer to
  // give.
  if (!ApplyFault(fault, req, res, std::move(body), type)) res.status = 503;
}

std::optional<std::string> HttpServer::ReadFile(const std::string& path, std::string& type) const {
  // The decoded path must stay inside the folder: no "..", no back slashes, no NUL.
  std::filesystem::path rel;
  for (auto s : Split(std::string_view(path).substr(1), '/')) {
    if (s == ".." || s.find('\\') != std::string_view::npos ||
        s.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    // Empty and "." segments are dropped: "/a//./b.txt" becomes "a/b.txt". A path with nothing
    // left, such as "//", is refused below, since it would name the folder itself.
    if (!s.empty() && s != ".") rel /= std::string(s);
  }
  const std::filesystem::path file = root_ / rel;
  std::error_code ec;
  if (rel.empty() || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // `type` is written only on success, so the caller's default survives a failed lookup.
  type = ContentType(file);
  return std::move(bytes).str();
}

std::string HttpServer::Index() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) names.push_back(it->path().lexically_relative(root_).string());
  }
  // Directory iteration has no fixed order; sorting makes the listing repeatable.
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& n : names) text += "/" + n + "\n";
  return text;
}

// The order of the checks decides how combined faults act: reset and hang come first, a delay
// precedes whatever follows it, then redirects, status, filler and finally the body.
// "delay:100,status:500" waits 100 ms and then answers 500. A filler returns before truncation and
// trickle are looked at, so those do not affect it.
bool HttpServer::ApplyFault(const HttpFault& fault, const httplib::Request& req,
                            httplib::Response& res, std::string body, const std::string& type) {
  if (fault.reset) {
    ResetConnection(req);
    return false;
  }
  if (fault.hang) {
    std::unique_lock lock(mutex_);
    // The predicate covers both spurious wake-ups and a stop that came before this wait began.
    stopping_.wait(lock, [this] { return stopped_; });
    return false;
  }
  if (fault.delay.count() > 0 && !Pause(fault.delay)) return false;
  if (fault.redirectLoop) {
    // The target includes the query, so a client that follows the redirect sends the very same
    // request again.
    res.set_redirect(req.target);
    return true;
  }
  if (!fault.redirectTo.empty()) {
    res.set_redirect(fault.redirectTo);
    return true;
  }
  if (fault.status != 0) {
    res.status = fault.status;
    res.set_content("status " + std::to_string(fault.status) + "\n", "text/plain");
    return true;
  }
  if (fault.fillerBytes > 0) {
    const std::uint64_t total = fault.fillerBytes;
    // The library calls this repeatedly with the offset reached so far, so huge bodies need only
    // one shared block. For 100000 bytes it writes 65536 and then 34464.
    auto fill = [total](std::size_t offset, httplib::DataSink& sink) {
      static const std::string kBlock(64 * 1024, 'x');
      if (offset >= total) return false;
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kBlock.size(), total - offset));
      return sink.write(kBlock.data(), n);
    };
    if (fault.chunked) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [fill, total](std::size_t offset, httplib::DataSink& sink) {
                                         if (offset >= total) {
                                           // With no length announced, done() is what marks the
                                           // end of the body; returning false would abort the
                                           // connection instead.
                                           sink.done();
                                           return true;
                                         }
                                         return fill(offset, sink);
                                       });
    } else {
      res.set_content_provider(static_cast<std::size_t>(total), "application/octet-stream",
                               [fill](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return fill(offset, sink);
                               });
    }
    return true;
  }
  if (!fault.truncateAt && fault.trickleBytes == 0) {
    res.set_content(std::move(body), type);
    return true;
  }
  // The provider runs after this function has returned, so it needs a share in the body's
  // ownership.
  auto shared = std::make_shared<std::string>(std::move(body));
  const std::size_t stopAt = fault.truncateAt.value_or(shared->size());
  const std::size_t piece = fault.trickleBytes > 0 ? fault.trickleBytes : shared->size();
  const auto pause = fault.trickleDelay;
  res.set_content_provider(shared->size(), type,
                           [this, shared, stopAt, piece, pause](
                               std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             if (offset >= stopAt)
                               return false;  // closes the connection: the body ends early
                             if (offset > 0 && pause.count() > 0 && !Pause(pause)) return false;
                             // With a 200-byte body, "truncate:100,trickle:64/20" sends 64 bytes,
                             // pauses 20 ms, then sends min(136, 64, 36) = 36. The next call has
                             // offset 100 and ends the connection with 100 announced bytes unsent.
                             const std::size_t n = std::min({length, piece, stopAt - offset});
                             return sink.write(shared->data() + offset, n);
                           });
  return true;
}

}  // namespace engine::testing
