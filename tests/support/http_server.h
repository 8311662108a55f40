#pragma once
// A real HTTP server on 127.0.0.1 for tests, benchmarks and the dev server: serves the files of
// one folder, and misbehaves on demand per path.
//
//   engine::testing::HttpServer server(fixtureDir);          // listens on a free port
//   server.SetFault("/slow.json", *HttpFault::Parse("delay:300"));
//   Http::Get(server.Url("/slow.json"));
//
// Besides the files: "/" lists them, "/echo/..." answers with what it received as JSON
// ({"target", "segments", "query"}, all percent-decoded by the server's own decoder).
// Depends on cpp-httplib and the standard library only.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace engine::testing {

/// What a path does instead of (or on top of) answering normally.
struct HttpFault {
  /// Answer with this status and a short text body (0: answer normally).
  int status = 0;
  /// Wait this long before answering.
  std::chrono::milliseconds delay{0};
  /// Never answer; the connection is held until the server stops.
  bool hang = false;
  /// Drop the connection with a TCP reset before answering.
  bool reset = false;
  /// Announce the whole body, send only this many bytes, then close.
  std::optional<std::size_t> truncateAt;
  /// Send the body in pieces of this many bytes with `trickleDelay` between them.
  std::size_t trickleBytes = 0;
  std::chrono::milliseconds trickleDelay{0};
  /// Serve this many filler bytes instead of the file; `chunked` sends no length up front.
  std::uint64_t fillerBytes = 0;
  bool chunked = false;
  /// Answer 302 to this location; `redirectLoop` redirects to the same path for ever.
  std::string redirectTo;
  bool redirectLoop = false;

  /// One fault from text, for command lines: "status:503", "delay:250", "hang", "reset",
  /// "truncate:100", "trickle:64/20" (bytes/ms), "filler:1000000", "filler-chunked:1000000",
  /// "redirect:/other", "loop". Several joined by "," combine ("delay:100,status:500").
  static std::optional<HttpFault> Parse(std::string_view text);
};

class HttpServer {
 public:
  struct Options {
    /// 0: any free port.
    int port = 0;
    /// Worker threads; each open connection holds one.
    int threads = 16;
    /// Print "GET /path?query -> 200" for each answered request to standard output.
    bool logRequests = false;
    /// HTTPS with a throw-away self-signed certificate (which no client trusts).
    bool tls = false;
  };

  explicit HttpServer(std::filesystem::path root);
  HttpServer(std::filesystem::path root, Options options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  /// False when the port could not be bound (the reason in error()).
  bool running() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  /// "http://127.0.0.1:<port>" (https with tls) and that joined with `path` (which starts with
  /// "/").
  std::string BaseUrl() const;
  std::string Url(std::string_view path) const;

  void SetFault(const std::string& path, HttpFault fault);
  void ClearFaults();
  /// Requests that reached a path so far (before any fault acted).
  int RequestCount(const std::string& path) const;

  /// Blocks until the server stops (the dev server's main thread).
  void Wait();
  /// Stops listening, releases hanging requests and joins the workers.
  void Stop();

 private:
  void Handle(const httplib::Request& req, httplib::Response& res);
  /// The file under the folder for a decoded request path, and its content type.
  std::optional<std::string> ReadFile(const std::string& path, std::string& type) const;
  /// "/" answers with the folder's files, one path a line.
  std::string Index() const;
  bool ApplyFault(const HttpFault& fault, const httplib::Request& req, httplib::Response& res,
                  std::string body, const std::string& type);
  /// Sleeps on the server's thread, cut short when the server stops.
  bool Pause(std::chrono::milliseconds how_long);

  std::filesystem::path root_;
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  int port_ = 0;
  std::string error_;

  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::map<std::string, HttpFault> faults_;
  std::map<std::string, int> counts_;
};

/// Percent-decoding as a server does it ("+" stays "+").
std::string PercentDecode(std::string_view text);

}  // namespace engine::testing
