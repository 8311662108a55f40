// HTTP client on libcurl multi.
//
// Sections: [transfer state] [HttpRequest] [setting up a transfer] [the pump] [finishing]

#include "platform/net/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "platform/net/url.h"
#include "platform/runtime/log.h"

namespace engine {

//-------------------------------------------------------------------------------------------------
// [transfer state]

namespace detail {

// One request's whole state, shared by the handle, the client's lists and waiting routines.
// libcurl holds raw pointers into it, so it must stay alive while the easy handle exists; the
// reference in active_ sees to that.
struct HttpTransfer {
  // Null once the client is destroyed, so a handle that lives longer does not call into it.
  HttpClient* client = nullptr;
  CURL* easy = nullptr;
  std::string url;
  HttpOptions options;
  HttpResponse response;
  bool done = false;

  // Download to a file.
  std::filesystem::path file;
  // Remove deletes whatever this names; empty means there is nothing to delete.
  std::filesystem::path temp;
  // Negative means the body is collected in memory.
  int fd = -1;
  // This flag and the next are set by OnBody just before it aborts. They keep the real cause,
  // which libcurl reports only as a write error.
  bool writeFailed = false;
  bool tooLarge = false;

  std::string reason;  // of the last status line (redirects replace it)
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // Tells a callback without an owner from one whose owner has died: the owner reference is empty
  // in both cases.
  bool hasOwner = false;
  RefBase owner;
  std::function<void(const HttpResponse&)> completed;
};

}  // namespace detail

using detail::HttpTransfer;

std::string_view HttpResultName(HttpResult result) {
  switch (result) {
    case HttpResult::Success:
      return "Success";
    case HttpResult::ConnectionError:
      return "ConnectionError";
    case HttpResult::ProtocolError:
      return "ProtocolError";
  }
  return "?";
}

// Indexed by the enumerator's value, so the table must stay in the enum's order. A value past its
// end gives "?".
std::string_view HttpFailureName(HttpFailure failure) {
  static constexpr std::string_view kNames[] = {
      "None",         "InvalidUrl", "Resolve", "Connect",   "Tls",   "Timeout", "TooManyRedirects",
      "BodyTooLarge", "Transfer",   "File",    "Cancelled", "Status"};
  const auto i = static_cast<std::size_t>(failure);
  return i < std::size(kNames) ? kNames[i] : "?";
}

//-------------------------------------------------------------------------------------------------
// [HttpRequest]

HttpRequest::HttpRequest(std::shared_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}

// The request held before is cancelled first, since nothing would be left to own it. The source
// handle ends up empty, so its destructor cancels nothing.
HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
  if (this != &other) {
    Cancel();
    transfer_ = std::move(other.transfer_);
  }
  return *this;
}

// Dropping the handle ends the request, so it has to be kept for as long as the answer is wanted.
HttpRequest::~HttpRequest() { Cancel(); }

bool HttpRequest::isDone() const { return transfer_ && transfer_->done; }

std::uint64_t HttpRequest::bytesReceived() const {
  return transfer_ ? transfer_->response.bytesReceived : 0;
}

const HttpResponse& HttpRequest::response() const {
  static const HttpResponse kNone{};
  return transfer_ ? transfer_->response : kNone;
}

void HttpRequest::Cancel() {
  if (!transfer_) return;
  // A finished transfer's callback may still be queued: it must not run for a dropped handle.
  transfer_->completed = nullptr;
  // A finished transfer keeps its response; one still running is marked as cancelled.
  if (!transfer_->done && transfer_->client) transfer_->client->Cancel(*transfer_);
}

// The owner is held by a RefBase that is tested before use: once it is gone, Poll cancels a
// running transfer and DeliverCallbacks skips a finished one. A later call replaces the earlier
// callback. It must be set before the delivery that follows the end of the transfer, because a
// transfer is delivered from the finished list once.
HttpRequest& HttpRequest::OnCompleted(const Object& owner,
                                      std::function<void(const HttpResponse&)> fn) & {
  if (transfer_) {
    transfer_->hasOwner = true;
    transfer_->owner = RefBase(&owner);
    transfer_->completed = std::move(fn);
  }
  return *this;
}

// For chaining on a temporary, as in Http::Get(...).OnCompleted(...). Inside the method the object
// is an lvalue, so this calls the overload above and then moves the handle out to the caller.
HttpRequest HttpRequest::OnCompleted(const Object& owner,
                                     std::function<void(const HttpResponse&)> fn) && {
  OnCompleted(owner, std::move(fn));
  return std::move(*this);
}

HttpRequest& HttpRequest::OnCompleted(std::function<void(const HttpResponse&)> fn) & {
  if (transfer_) {
    // Clears an owner set by an earlier call, whose death would otherwise still cancel the
    // transfer.
    transfer_->hasOwner = false;
    transfer_->owner.Reset();
    transfer_->completed = std::move(fn);
  }
  return *this;
}

HttpRequest HttpRequest::OnCompleted(std::function<void(const HttpResponse&)> fn) && {
  OnCompleted(std::move(fn));
  return std::move(*this);
}

// Without a transfer there is nothing to wait for; await_resume then makes up an error response.
bool HttpRequest::Awaiter::await_ready() const noexcept { return !transfer || transfer->done; }

void HttpRequest::Awaiter::await_suspend(Routine::Handle h) {
  // The condition captures its own reference, so the transfer outlives the handle while the
  // scheduler tests it. Cancelling sets done as well, so a waiting routine wakes up in that case
  // too.
  auto t = transfer;
  Engine::Current().scheduler().Register(*h.promise().state, h, detail::WaitKind::Until, 0,
                                         [t] { return t->done; });
}

HttpResponse HttpRequest::Awaiter::await_resume() const {
  if (!transfer) {
    HttpResponse none;
    none.failure = HttpFailure::InvalidUrl;
    none.error = "No request";
    return none;
  }
  // Moving avoids copying a large body but empties the transfer's response; without take the
  // handle can still read it afterwards.
  return take ? std::move(transfer->response) : transfer->response;
}

HttpRequest Http::Get(std::string url, HttpOptions options) {
  // An empty path selects the in-memory body.
  return HttpClient::Get().Start(std::move(url), {}, options);
}

HttpRequest Http::Download(std::string url, std::filesystem::path file, HttpOptions options) {
  return HttpClient::Get().Start(std::move(url), std::move(file), options);
}

//-------------------------------------------------------------------------------------------------
// [setting up a transfer]

namespace {

// libcurl's global set-up has to come before its other calls; the once flag keeps it to a single
// run however many clients are made.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl's body callback, called once per chunk. Returning anything but the chunk's size aborts
// the transfer, which is how both failures below stop it.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<HttpTransfer*>(user);
  const size_t n = size * count;
  // Checked before the chunk is stored: with a limit of 100 and 90 bytes received, a chunk of 20
  // is refused whole and the count stays at 90.
  if (t.response.bytesReceived + n > t.options.maxBodyBytes) {
    t.tooLarge = true;
    return 0;  // aborts the transfer
  }
  if (t.fd < 0 && t.response.bytesReceived == 0) {
    // One allocation for an announced body instead of a doubling series.
    curl_off_t announced = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // The length is -1 when the server did not announce one. Comparing with the limit keeps a
    // false header from reserving more than the request allows.
    if (announced > 0 && static_cast<std::uint64_t>(announced) <= t.options.maxBodyBytes) {
      t.response.body.reserve(static_cast<std::size_t>(announced));
    }
  }
  t.response.bytesReceived += n;
  if (t.fd < 0) {
    t.response.body.append(data, n);
    return n;
  }
  // A write may take only part of the chunk or be interrupted by a signal, so it goes on from
  // where it stopped.
  for (size_t written = 0; written < n;) {
    const ssize_t w = ::write(t.fd, data + written, n - written);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      t.writeFailed = true;
      return 0;
    }
    written += static_cast<size_t>(w);
  }
  return n;
}

// libcurl's header callback, called once per header line, for redirect answers too. It has to
// report the full size or the transfer aborts.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<HttpTransfer*>(user);
  const std::string_view line(data, size * count);
  // "HTTP/1.1 404 Not Found\r\n": keep the reason of the latest status line.
  if (line.starts_with("HTTP/")) {
    std::string_view rest = line;
    // Drops "HTTP/1.1 " and then "404 ", leaving "Not Found". A line without a second space gives
    // an empty reason, and Finish then reports the bare number.
    for (int field = 0; field < 2; ++field) {
      const auto space = rest.find(' ');
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
    t.reason = std::string(rest);
  }
  return size * count;
}

long Millis(double seconds) {
  // Written as a negation so that NaN gives 0 too.
  if (!(seconds > 0)) return 0;
  // The cap keeps the product within a 64-bit long; the half rounds to the nearest millisecond, so
  // 0.25 gives 250.
  return static_cast<long>(std::min(seconds, 1e7) * 1000.0 + 0.5);
}

// "<name>.<pid>-<n>.part": the process id tells this run's temporaries from those a crashed run
// left behind.
std::filesystem::path TempNameFor(const std::filesystem::path& file) {
  // Shared by the whole process, so two downloads to the same file get different temporaries.
  static std::atomic<unsigned> counter{0};
  const auto name = fmt::format("{}.{}-{}.part", file.filename().string(), ::getpid(), ++counter);
  // In the target's own folder, so the final rename stays on one file system.
  return file.parent_path() / name;
}

// Whether `name` is a temporary of TempNameFor made by another process.
bool IsStaleTemp(std::string_view name) {
  // "cat.png.4321-7.part" loses ".part", the last dot leaves "4321-7", and the dash splits off
  // process id 4321. The file is stale unless that is the current process.
  if (!name.ends_with(".part")) return false;
  name.remove_suffix(5);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view tail = name.substr(dot + 1);  // "<pid>-<n>"
  const auto dash = tail.find('-');
  const auto digits = [](std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Both parts must be plain digits, so other programs' .part files are left alone.
  if (dash == std::string_view::npos || !digits(tail.substr(0, dash)) ||
      !digits(tail.substr(dash + 1))) {
    return false;
  }
  return tail.substr(0, dash) != std::to_string(::getpid());
}

// Best effort: a folder that cannot be listed ends the loop without an exception, and a file that
// cannot be removed is skipped. An empty folder, the parent of a bare file name, means the current
// one.
void RemoveStaleTemps(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (IsStaleTemp(it->path().filename().string())) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

// Refused before a transfer starts: not a URL, or not the web (file:, gopher:, ...).
bool IsWebUrl(const std::string& url) {
  CURLU* u = curl_url();
  bool ok = u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  char* scheme = nullptr;
  // A failed step leaves scheme null, which curl_free accepts.
  ok = ok && curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme &&
       (std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
  curl_free(scheme);
  curl_url_cleanup(u);
  return ok;
}

// ConnectionError covers every failure except an HTTP error status, which Finish records itself. A
// status or partial body already in the response stays there.
void Fail(HttpResponse& r, HttpFailure failure, std::string error) {
  r.result = HttpResult::ConnectionError;
  r.failure = failure;
  r.error = std::move(error);
}

}  // namespace

HttpClient::HttpClient() {
  // Has to come before the multi handle is made.
  GlobalInit();
  multi_ = curl_multi_init();
  SetMaxConnectionsPerHost(kDefaultConnectionsPerHost);
}

void HttpClient::SetMaxConnectionsPerHost(int connections) {
  // libcurl reads 0 as no limit, so negative values mean that too.
  curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_MAX_HOST_CONNECTIONS,
                    static_cast<long>(std::max(connections, 0)));
}

HttpClient::~HttpClient() {
  // Owners outlive nothing here: whoever still holds a handle finds it detached and cancelled.
  for (auto& t : active_) {
    // Easy handles have to leave the multi handle before it is cleaned up below.
    Remove(*t);
    Fail(t->response, HttpFailure::Cancelled, "The engine shut down");
    t->done = true;
    t->client = nullptr;
  }
  // Callbacks still queued here are dropped, not run.
  for (auto& t : finished_) t->client = nullptr;
  active_.clear();
  finished_.clear();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// Returns a handle with a transfer in every case. It is either running in active_ or already
// failed in finished_, so callers handle both through the same response and callback.
HttpRequest HttpClient::Start(std::string url, std::filesystem::path file, HttpOptions options) {
  auto t = std::make_shared<HttpTransfer>();
  t->client = this;
  t->url = std::move(url);
  t->options = options;
  t->file = std::move(file);
  t->response.url = t->url;

  auto failNow = [&](HttpFailure failure, std::string error) {
    Fail(t->response, failure, std::move(error));
    t->done = true;
    // done is already true when Start returns, but the callback waits for the next delivery, which
    // leaves the caller time to attach it.
    finished_.push_back(t);  // the callback still comes from the frame loop
    return HttpRequest(t);
  };

  if (!IsWebUrl(t->url)) {
    // Addresses may carry tokens: the error (which callers log) names the redacted form.
    return failNow(HttpFailure::InvalidUrl,
                   fmt::format("Not a web address: {}", RedactUrl(t->url)));
  }
  if (!t->file.empty()) {
    // A path such as "pictures/" ends in a folder and has no file name.
    if (t->file.filename().empty())
      return failNow(HttpFailure::File, "No file name to download to");
    // Once per folder: a catalogue's pictures start together, and a scan each would cost the
    // frame they start in a listing of the folder per picture.
    if (std::find(sweptFolders_.begin(), sweptFolders_.end(), t->file.parent_path()) ==
        sweptFolders_.end()) {
      sweptFolders_.push_back(t->file.parent_path());
      RemoveStaleTemps(t->file.parent_path());
    }
    t->temp = TempNameFor(t->file);
    // O_EXCL refuses to open a file that already exists, so no other file is overwritten.
    t->fd = ::open(t->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (t->fd < 0) {
      return failNow(HttpFailure::File, fmt::format("Cannot write {}: {}", t->temp.string(),
                                                    std::generic_category().message(errno)));
    }
  }

  CURL* e = curl_easy_init();
  t->easy = e;
  // Drain finds the transfer again through this pointer.
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Addresses come from downloaded documents: nothing but the web, also after a redirect.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to match the host name.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Always followed, so that a redirect beyond the limit (0: any) fails instead of its page
  // passing for the answer.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  // libcurl reads a negative limit as unlimited, so it is raised to 0, which refuses any redirect.
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(options.maxRedirects, 0)));
  // A value of 0 sets no overall time limit.
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(options.timeout));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Millis(options.connectTimeout));
  // Refuses a body whose announced length is too large before it is read; OnBody counts what
  // really arrives. The minimum keeps the unsigned limit within libcurl's signed type.
  curl_easy_setopt(
      e, CURLOPT_MAXFILESIZE_LARGE,
      static_cast<curl_off_t>(std::min<std::uint64_t>(options.maxBodyBytes, INT64_MAX)));
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_USERAGENT, "OrchardInfirmary/" ORCHARD_VERSION);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  if (curl_easy_setopt(e, CURLOPT_URL, t->url.c_str()) != CURLE_OK) {
    // Frees the easy handle and also deletes the temporary file opened above.
    Remove(*t);
    return failNow(HttpFailure::InvalidUrl, "The address could not be set");
  }
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
    Remove(*t);
    return failNow(HttpFailure::Transfer, "The transfer could not be started");
  }
  // Listed only once libcurl has accepted it, so each active transfer has a live easy handle.
  active_.push_back(t);
  return HttpRequest(t);
}

//-------------------------------------------------------------------------------------------------
// [the pump]

void HttpClient::Poll() {
  // One step of the frame loop: drop transfers whose owner died, let libcurl move data, collect
  // what ended, then run callbacks. Nothing progresses between calls.
  if (active_.empty() && finished_.empty()) return;
  // Owners that died since the last frame take their transfers with them.
  for (std::size_t i = 0; i < active_.size();) {
    HttpTransfer& t = *active_[i];
    if (t.hasOwner && !t.owner) {
      // The next transfer slides into this position, so the index stays where it is.
      Cancel(t);  // removes it from active_
    } else {
      ++i;
    }
  }
  if (!active_.empty()) {
    auto* m = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(m, &running);
    const std::size_t before = finished_.size();
    Drain();
    // With a wait set, one call may block up to that long for network activity, but only if the
    // first pass finished nothing. The second pass then picks up what arrived.
    if (pollWaitMs_ > 0 && finished_.size() == before && !active_.empty()) {
      int fds = 0;
      curl_multi_poll(m, nullptr, 0, pollWaitMs_, &fds);
      curl_multi_perform(m, &running);
      Drain();
    }
  }
  // Last, when no list is being walked, so callbacks may start or cancel requests.
  DeliverCallbacks();
}

void HttpClient::Drain() {
  auto* m = static_cast<CURLM*>(multi_);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    HttpTransfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    // The result is passed by value because Finish cleans up the easy handle, after which the
    // message is no longer valid.
    if (t) Finish(*t, msg->data.result);
  }
}

void HttpClient::DeliverCallbacks() {
  if (finished_.empty()) return;
  // Callbacks may start requests (appending to finished_ on immediate failure): take the list.
  auto batch = std::move(finished_);
  finished_.clear();
  for (auto& t : batch) {
    // Also skips a transfer whose handle an earlier callback in this batch dropped.
    if (!t->completed) continue;
    if (t->hasOwner && !t->owner) continue;
    // Moved out before the call: a callback that drops its own handle clears completed, which
    // would otherwise destroy the function while it runs.
    auto fn = std::move(t->completed);
    t->completed = nullptr;
    fn(t->response);
  }
}

// Ends a running transfer without putting it in finished_, so no callback follows. It is still
// marked done, which is what waiting routines look at.
void HttpClient::Cancel(HttpTransfer& transfer) {
  if (transfer.done) return;
  Remove(transfer);
  Fail(transfer.response, HttpFailure::Cancelled, "Cancelled");
  transfer.completed = nullptr;
  transfer.done = true;
  // Comes last, since it may release the final reference to the transfer.
  std::erase_if(active_, [&](const auto& p) { return p.get() == &transfer; });
}

// Releases what the transfer holds outside memory and resets each field, so a second call does
// nothing. A temporary still named here is deleted, so a finished download must clear temp first.
void HttpClient::Remove(HttpTransfer& t) {
  if (t.easy) {
    // The easy handle must leave the multi handle before it is destroyed.
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
  }
  if (t.fd >= 0) {
    ::close(t.fd);
    t.fd = -1;
  }
  if (!t.temp.empty()) {
    std::error_code ec;
    std::filesystem::remove(t.temp, ec);
    t.temp.clear();
  }
}

//-------------------------------------------------------------------------------------------------
// [finishing]

namespace {

// Groups libcurl's codes into the failures callers can tell apart; unlisted ones become Transfer.
HttpFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpFailure::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::Resolve;
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::Timeout;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpFailure::TooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpFailure::BodyTooLarge;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return HttpFailure::Tls;
    default:
      return HttpFailure::Transfer;
  }
}

}  // namespace

// Turns a completed libcurl transfer into the final response. It first copies what the easy handle
// knows, then settles the result, moves a good download into place, and only then releases the
// handle.
void HttpClient::Finish(HttpTransfer& t, int code) {
  auto keep =
      std::find_if(active_.begin(), active_.end(), [&](const auto& p) { return p.get() == &t; });
  if (keep == active_.end()) return;
  // Erasing the list entry could free the transfer, which is used to the end of this method.
  std::shared_ptr<HttpTransfer> self = *keep;
  active_.erase(keep);

  HttpResponse& r = t.response;
  const auto result = static_cast<CURLcode>(code);
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
  // This string and the effective address below belong to the easy handle, so they are copied
  // before Remove destroys it.
  char* type = nullptr;
  if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
    r.contentType = type;
  }
  char* effective = nullptr;
  if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    // After redirects this is the address that really answered.
    r.url = effective;
  }

  // The callback's own flags go first, because libcurl's result would only say that writing
  // failed.
  if (t.tooLarge) {
    Fail(r, HttpFailure::BodyTooLarge,
         fmt::format("The body is larger than the limit of {} bytes", t.options.maxBodyBytes));
  } else if (t.writeFailed) {
    Fail(r, HttpFailure::File, fmt::format("Cannot write {}", t.temp.string()));
  } else if (result != CURLE_OK) {
    const HttpFailure failure = FailureOf(result);
    // The buffer holds the specific message when libcurl has one; otherwise the general text for
    // the code is used.
    std::string error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result);
    if (failure == HttpFailure::BodyTooLarge) {
      // Same wording as when OnBody stops the body, so both ways of passing the limit read alike.
      error = fmt::format("The body is larger than the limit of {} bytes", t.options.maxBodyBytes);
    }
    Fail(r, failure, std::move(error));
  } else if (r.status >= 400) {
    // The server did answer, so its body stays readable in memory; a download's temporary is
    // deleted instead of moved.
    r.result = HttpResult::ProtocolError;
    r.failure = HttpFailure::Status;
    r.error = t.reason.empty() ? fmt::format("HTTP {}", r.status)
                               : fmt::format("HTTP {} {}", r.status, t.reason);
  } else {
    r.result = HttpResult::Success;
  }

  if (t.fd >= 0 && r.ok()) {
    // Flushed before the rename: after a crash the final name holds the old file or the new one.
    const bool synced = ::fsync(t.fd) == 0;
    // Closing can report a write error that came late, so its result counts too.
    const bool closed = ::close(t.fd) == 0;
    // Reset whether or not closing worked, so Remove does not close the same number again.
    t.fd = -1;
    std::error_code ec;
    // Replaces an existing file in one step.
    if (synced && closed) std::filesystem::rename(t.temp, t.file, ec);
    if (!synced || !closed || ec) {
      Fail(r, HttpFailure::File,
           fmt::format("Cannot move the download into {}: {}", t.file.string(),
                       ec ? ec.message() : std::generic_category().message(errno)));
    } else {
      // The file now has its final name, so Remove has nothing left to delete.
      t.temp.clear();
      r.file = t.file;
    }
  }
  Remove(t);  // closes and deletes a temporary file that was not moved into place
  t.done = true;
  // The callback runs in the delivery step at the end of the same Poll.
  finished_.push_back(std::move(self));
}

}  // namespace engine
