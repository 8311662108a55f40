#pragma once
// HTTP on libcurl's multi interface, driven by the frame loop on the main thread.
//
//   engine::Routine FetchCatalogue() {
//     const engine::HttpResponse r = co_await engine::Http::Get(url);
//     if (r.ok()) Parse(r.body); else engine::Log::Error("WWW error: {}", r.error);
//   }
//
// A transfer lives as long as its HttpRequest handle: when the handle goes (the routine awaiting
// it stopped with its behaviour, the component holding it was destroyed) the transfer is
// cancelled and nothing is called back. A completion callback names an owner too; the transfer
// is cancelled once that owner is destroyed. Downloads to a file are written under a temporary
// name in the same folder and renamed into place only once the whole body has arrived, so a
// file under the final name is always complete.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/runtime/routine.h"
#include "platform/scene/object.h"

namespace engine {

enum class HttpResult {
  Success,
  /// No usable answer: refused, reset, timed out, too many redirects, body over the cap, ...
  ConnectionError,
  /// The server answered with a status of 400 or more.
  ProtocolError,
};

/// What went wrong, in more detail than the result kind.
enum class HttpFailure {
  None,
  InvalidUrl,
  Resolve,
  Connect,
  Tls,
  Timeout,
  TooManyRedirects,
  BodyTooLarge,
  /// The connection broke or the body ended early.
  Transfer,
  /// The download could not be written or moved into place.
  File,
  Cancelled,
  Status,
};

std::string_view HttpResultName(HttpResult result);
std::string_view HttpFailureName(HttpFailure failure);

/// Per-request limits. Plain data with defaults; every field may be set.
struct HttpOptions {
  /// The whole transfer, in seconds of real time; 0 waits for ever.
  double timeout = 60.0;
  double connectTimeout = 15.0;
  /// Redirects followed at most; one more fails with TooManyRedirects (0 refuses any).
  int maxRedirects = 5;
  /// Bodies larger than this are refused (checked against the announced length and while
  /// receiving, so a body without a length cannot grow past it either).
  std::uint64_t maxBodyBytes = 64ull << 20;
};

struct HttpResponse {
  HttpResult result = HttpResult::ConnectionError;
  HttpFailure failure = HttpFailure::None;
  /// The final HTTP status, 0 when no answer arrived.
  long status = 0;
  /// Why the request failed ("HTTP 404 Not Found", "Operation timed out after ..."); empty on
  /// success.
  std::string error;
  /// The body of an in-memory request, also the error page of a protocol error.
  std::string body;
  /// A download: the file written (only on success).
  std::filesystem::path file;
  std::string contentType;
  /// The address answered from, after redirects.
  std::string url;
  std::uint64_t bytesReceived = 0;

  bool ok() const { return result == HttpResult::Success; }
};

namespace detail {
struct HttpTransfer;
}

/// The handle of one transfer. Move-only; destroying it cancels the transfer if it still runs.
class [[nodiscard]] HttpRequest {
 public:
  HttpRequest() = default;
  explicit HttpRequest(std::shared_ptr<detail::HttpTransfer> transfer);
  HttpRequest(HttpRequest&&) noexcept = default;
  HttpRequest& operator=(HttpRequest&& other) noexcept;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest();

  bool valid() const { return transfer_ != nullptr; }
  bool isDone() const;
  /// Bytes of body received so far.
  std::uint64_t bytesReceived() const;
  /// The outcome; meaningful once isDone().
  const HttpResponse& response() const;

  /// Stops the transfer now. A routine awaiting it resumes with failure Cancelled; no completion
  /// callback runs.
  void Cancel();

  /// Runs `fn` from the frame loop when the transfer ends, unless `owner` has been destroyed by
  /// then: a dead owner cancels the transfer instead. Keep the returned handle (a member of the
  /// owner) for as long as the answer is wanted.
  HttpRequest& OnCompleted(const Object& owner, std::function<void(const HttpResponse&)> fn) &;
  HttpRequest OnCompleted(const Object& owner, std::function<void(const HttpResponse&)> fn) &&;
  /// The same with no owner (engine-level code).
  HttpRequest& OnCompleted(std::function<void(const HttpResponse&)> fn) &;
  HttpRequest OnCompleted(std::function<void(const HttpResponse&)> fn) &&;

  /// `co_await request` resumes the routine in the frame the transfer ends. Awaiting a temporary
  /// hands its response over; awaiting a kept handle copies it.
  struct Awaiter {
    std::shared_ptr<detail::HttpTransfer> transfer;
    bool take;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h);
    HttpResponse await_resume() const;
  };
  Awaiter operator co_await() & { return {transfer_, false}; }
  Awaiter operator co_await() && { return {transfer_, true}; }

 private:
  std::shared_ptr<detail::HttpTransfer> transfer_;
};

/// Starting requests on the current engine's client.
class Http {
 public:
  /// GET into memory.
  static HttpRequest Get(std::string url, HttpOptions options = {});
  /// GET into `file`: a temporary file in the same folder, renamed over `file` only after the
  /// whole body arrived with a status below 400. On failure `file` is left as it was.
  static HttpRequest Download(std::string url, std::filesystem::path file,
                              HttpOptions options = {});
};

/// The engine's transfer pump: polls libcurl once per frame in the platform phase, finishes
/// transfers and runs their callbacks.
class HttpClient final : public EngineSystem {
 public:
  static constexpr int kOrder = -50;

  HttpClient();
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  static HttpClient& Get() { return Engine::Current().System<HttpClient>(); }

  HttpRequest Start(std::string url, std::filesystem::path file, HttpOptions options);

  void Poll() override;

  /// Transfers still running.
  std::size_t ActiveCount() const { return active_.size(); }

  /// The longest a frame's poll may block waiting for network activity while transfers run. 0
  /// (the default) never blocks: frames are paced by the runner. Headless drivers that step
  /// frames as fast as they can (tests, tools) set a few milliseconds so transfers progress in a
  /// bounded number of frames instead of a spin.
  void SetPollWait(int milliseconds) { pollWaitMs_ = milliseconds; }

  /// Connections open at once to one host; further transfers to it queue and reuse them. 0: no
  /// limit. A burst of requests (a catalogue's pictures) then costs a few handshakes, not one
  /// each.
  static constexpr int kDefaultConnectionsPerHost = 8;
  void SetMaxConnectionsPerHost(int connections);

  // For HttpRequest.
  void Cancel(detail::HttpTransfer& transfer);

 private:
  void Drain();
  void Finish(detail::HttpTransfer& transfer, int code);
  void Remove(detail::HttpTransfer& transfer);
  void DeliverCallbacks();

  void* multi_ = nullptr;
  std::vector<std::shared_ptr<detail::HttpTransfer>> active_;
  std::vector<std::shared_ptr<detail::HttpTransfer>> finished_;
  int pollWaitMs_ = 0;
  // Folders cleared of crashed runs' temporaries.
  std::vector<std::filesystem::path> sweptFolders_;
};

}  // namespace engine
