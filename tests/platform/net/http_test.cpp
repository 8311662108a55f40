// The HTTP client against a real server on 127.0.0.1: answers, every failure kind, the limits,
// downloads that never leave a partial file under their name, and requests that die with their
// owner. Frames are stepped on the manual clock; the server alone decides when bytes arrive (a
// frame may wait for network activity, never for a fixed time).

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/net/http.h"
#include "platform/runtime/time.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/destroy.h"
#include "support/http_server.h"
#include "support/world.h"

namespace {

using engine::Http;
using engine::HttpClient;
using engine::HttpFailure;
using engine::HttpOptions;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::HttpResult;
using engine::Routine;
using engine::testing::HttpFault;
using engine::testing::HttpServer;
using engine::testing::TempDir;
using engine::testing::World;

// Runs HttpClient against a local HttpServer, one world frame at a time, and checks the response,
// the files on disk and the number of active transfers. Each test puts files in a served folder,
// or sets a fault on a path to make the server misbehave, then starts a request and steps until it
// is done. Requests are exercised in three ways: awaited by a routine on a behaviour, watched
// through a callback, or polled by Finish. Downloads go to a folder of their own, so leftover
// temporary files can be found by listing it.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the next line runs.
  std::ofstream(file, std::ios::binary) << bytes;
}

/// Files in a folder other than `except` (left-over temporary files show up here).
std::vector<std::string> Others(const std::filesystem::path& dir, const std::string& except) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Compares bare names and does not look into subfolders.
    if (e.path().filename() != except) names.push_back(e.path().filename().string());
  }
  return names;
}

// The world is declared after the server so it goes first: its client closes its connections
// and the server's workers are free when the server stops.
class HttpTest : public ::testing::Test {
 protected:
  HttpTest() {
    WriteAll(served.path() / "hello.txt", "hello, orchard\n");
    WriteAll(served.path() / "hundred.bin", std::string(100, 'h'));
    big = std::string(300000, '\0');
    // A repeating alphabet rather than one repeated byte, so that a lost or misplaced piece of the
    // body would normally show up in a comparison; byte 27, for example, is 'b'.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    WriteAll(served.path() / "big.bin", big);
    HttpClient::Get().SetPollWait(20);
  }

  /// Steps frames until the request ends; bounded, so a stuck transfer fails the test.
  const HttpResponse& Finish(HttpRequest& request) {
    // The response returned below is a reference obtained from the request, so the caller has to
    // keep its request alive while reading it. Taking the request by non-const reference keeps
    // temporaries out.
    EXPECT_TRUE(world.RunUntil([&] { return request.isDone(); }, 120.0));
    return request.response();
  }

  TempDir served;
  // Apart from the served folder, so that whatever turns up here was put here by a download or by
  // the test itself.
  TempDir downloads;
  // Needs the served folder's path at construction, so it must stay declared after it.
  HttpServer server{served.path()};
  World world;
  std::string big;
};

// Awaits a single request, in memory when no file is set and as a download otherwise. The fields
// have to be filled in before Fetch is started.
struct Fetcher : engine::Behaviour {
  std::string url;
  std::filesystem::path file;
  std::optional<HttpResponse> got;
  bool resumed = false;
  Routine Fetch() {
    if (file.empty()) {
      // The awaited request is a temporary that ends with this statement, so the answer is stored
      // in the behaviour for the test to read.
      got = co_await Http::Get(url);
    } else {
      got = co_await Http::Download(url, file);
    }
    // Reached only if the routine is resumed, which is how a test tells a finished fetch from one
    // still waiting.
    resumed = true;
  }
};

TEST_F(HttpTest, RoutineAwaitsAnswerInMemoryAndOnDisk) {
  ASSERT_TRUE(server.running()) << server.error();
  auto* memory = world.Add<Fetcher>("Memory");
  memory->url = server.Url("/big.bin");
  auto* disk = world.Add<Fetcher>("Disk");
  disk->url = server.Url("/hello.txt");
  disk->file = downloads.path() / "hello.txt";
  memory->StartRoutine(memory->Fetch());
  disk->StartRoutine(disk->Fetch());
  EXPECT_FALSE(memory->resumed);  // never in the frame it was asked for

  // Both fetches run at the same time, so neither test result depends on which one finishes first.
  ASSERT_TRUE(world.RunUntil([&] { return memory->resumed && disk->resumed; }, 120.0));
  EXPECT_EQ(memory->got->result, HttpResult::Success);
  EXPECT_EQ(memory->got->status, 200);
  EXPECT_TRUE(memory->got->error.empty());
  EXPECT_EQ(memory->got->body.size(), big.size());
  EXPECT_TRUE(memory->got->body == big);
  EXPECT_EQ(memory->got->bytesReceived, big.size());

  EXPECT_TRUE(disk->got->ok()) << disk->got->error;
  EXPECT_EQ(disk->got->file, disk->file);
  // A download's bytes go to the file alone; the body stays empty.
  EXPECT_TRUE(disk->got->body.empty());
  EXPECT_EQ(disk->got->contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(ReadAll(disk->file), "hello, orchard\n");
  EXPECT_TRUE(Others(downloads.path(), "hello.txt").empty());
  EXPECT_EQ(HttpClient::Get().ActiveCount(), 0u);
}

// Holds the request as a member instead of a temporary, so the response can be read after the
// routine has ended.
struct KeptHandle : engine::Behaviour {
  std::string url;
  HttpRequest request;
  // -1 means not resumed yet; afterwards it holds the frame in which the await returned.
  int frameResumed = -1;
  Routine Fetch() {
    request = Http::Get(url);
    co_await request;  // a kept handle: its response stays readable afterwards
    frameResumed = engine::Time::frameCount;
  }
};

TEST_F(HttpTest, KeptHandleKeepsItsResponseAndImmediateFailuresDoNotWait) {
  auto* kept = world.Add<KeptHandle>("Kept");
  kept->url = server.Url("/hello.txt");
  kept->StartRoutine(kept->Fetch());
  ASSERT_TRUE(world.RunUntil([&] { return kept->frameResumed >= 0; }, 60.0));
  EXPECT_EQ(kept->request.response().body, "hello, orchard\n");

  // Refused before any transfer starts: the routine goes straight on.
  auto* bad = world.Add<KeptHandle>("Bad");
  bad->url = "no scheme at all";
  bad->StartRoutine(bad->Fetch());
  // No step was made since StartRoutine, so the routine ran through its await within that call: a
  // request that is already done does not suspend it.
  EXPECT_EQ(bad->frameResumed, engine::Time::frameCount);
  EXPECT_EQ(bad->request.response().failure, HttpFailure::InvalidUrl);
}

// The way the game's downloads run: a list first, then each file one after another, a failed
// file dropping out without stopping the rest.
struct ListFetcher : engine::Behaviour {
  std::string base;
  std::filesystem::path folder;
  std::vector<std::filesystem::path> written;
  std::vector<std::string> errors;
  bool finished = false;
  Routine Run() {
    const HttpResponse list = co_await Http::Get(base + "/list.txt");
    std::istringstream lines(list.body);
    int index = 0;
    // The index counts lines of the list, not successes. With the second of three files failing,
    // item0.bin and item2.bin are written and the number 1 stays unused.
    for (std::string name; std::getline(lines, name); ++index) {
      const auto file = folder / ("item" + std::to_string(index) + ".bin");
      // Awaited inside the loop, so the next download starts only when this one has ended, well or
      // badly.
      const HttpResponse r = co_await Http::Download(base + "/" + name, file);
      if (r.ok()) {
        written.push_back(r.file);
      } else {
        errors.push_back(r.error);
      }
    }
    finished = true;
  }
};

TEST_F(HttpTest, SequentialDownloadsSkipAFailedOne) {
  WriteAll(served.path() / "list.txt", "hello.txt\nbig.bin\nhundred.bin\n");
  // The connection is cut after 5000 of the 300000 bytes, so this download fails when part of the
  // body has already arrived.
  server.SetFault("/big.bin", HttpFault::Parse("truncate:5000").value());
  auto* fetcher = world.Add<ListFetcher>("Videos");
  fetcher->base = server.BaseUrl();
  fetcher->folder = downloads.path();
  fetcher->StartRoutine(fetcher->Run());
  ASSERT_TRUE(world.RunUntil([&] { return fetcher->finished; }, 120.0));
  EXPECT_EQ(fetcher->written, (std::vector<std::filesystem::path>{downloads.path() / "item0.bin",
                                                                  downloads.path() / "item2.bin"}));
  EXPECT_EQ(fetcher->errors.size(), 1u);
  EXPECT_EQ(ReadAll(downloads.path() / "item2.bin"), std::string(100, 'h'));
  EXPECT_FALSE(std::filesystem::exists(downloads.path() / "item1.bin"));
  // Two files in all: neither the failed name nor its temporary is left.
  EXPECT_EQ(Others(downloads.path(), "").size(), 2u);
}

TEST_F(HttpTest, CallbackRunsOnTheMainThreadFromTheFrameLoop) {
  auto request = Http::Get(server.Url("/hello.txt"));
  std::thread::id ranOn;
  std::string body;
  int calls = 0;
  // The callback writes to this function's locals by reference, so they have to outlive the
  // request; it runs while frames are stepped below.
  request.OnCompleted([&](const HttpResponse& r) {
    ranOn = std::this_thread::get_id();
    body = r.body;
    ++calls;
  });
  Finish(request);
  // One more frame after the request is done, in which a second call of the callback would be
  // noticed.
  world.Step();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(body, "hello, orchard\n");
}

// Every way a request ends, in memory and as a download over an older file: a failed download
// leaves the old file exactly as it was, and no temporary file behind.
struct Case {
  const char* name;
  std::string path;
  std::string fault;  // HttpFault spelling, empty for none
  HttpOptions options;
  HttpResult result;
  HttpFailure failure;
  // 0 when no answer arrived at all. A transfer that breaks after the headers keeps the status it
  // had, so a body cut short still expects 200.
  long status;
  std::string body;  // expected on success
};

// Defaults to a cap of 64 MiB (64 shifted left by 20 is 67,108,864 bytes) and five redirects, so a
// case names only the limits it is about.
HttpOptions With(double timeout, std::uint64_t cap = 64ull << 20, int redirects = 5) {
  HttpOptions o;
  o.timeout = timeout;
  o.maxBodyBytes = cap;
  o.maxRedirects = redirects;
  return o;
}

// The parameter chooses where the body goes: false keeps it in memory, true downloads it to a
// file.
class HttpOutcomeTest : public HttpTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HttpOutcomeTest, EachOutcomeIsReportedAndDownloadsAreAllOrNothing) {
  const bool toFile = GetParam();
  const std::string hundred(100, 'h');
  const std::vector<Case> cases = {
      {"plain",
       "/hello.txt",
       "",
       {},
       HttpResult::Success,
       HttpFailure::None,
       200,
       "hello, orchard\n"},
      {"redirect within the limit",
       "/moved",
       "redirect:/hello.txt",
       {},
       HttpResult::Success,
       HttpFailure::None,
       200,
       "hello, orchard\n"},
      {"trickled body arrives whole",
       "/hundred.bin",
       "trickle:7/1",
       {},
       HttpResult::Success,
       HttpFailure::None,
       200,
       hundred},
      {"slow answer within the time-out", "/hello.txt", "delay:50", With(30), HttpResult::Success,
       HttpFailure::None, 200, "hello, orchard\n"},
      {"missing file",
       "/nothing-here.json",
       "",
       {},
       HttpResult::ProtocolError,
       HttpFailure::Status,
       404,
       ""},
      {"server error",
       "/hello.txt",
       "status:503",
       {},
       HttpResult::ProtocolError,
       HttpFailure::Status,
       503,
       ""},
      {"reset before answering",
       "/hello.txt",
       "reset",
       {},
       HttpResult::ConnectionError,
       HttpFailure::Transfer,
       0,
       ""},
      {"body cut short",
       "/big.bin",
       "truncate:1000",
       {},
       HttpResult::ConnectionError,
       HttpFailure::Transfer,
       200,
       ""},
      {"no answer in time", "/hello.txt", "hang", With(0.3), HttpResult::ConnectionError,
       HttpFailure::Timeout, 0, ""},
      {"trickle past the time-out", "/hundred.bin", "trickle:1/40", With(0.3),
       HttpResult::ConnectionError, HttpFailure::Timeout, 200, ""},
      {"redirect loop",
       "/loop",
       "loop",
       {},
       HttpResult::ConnectionError,
       HttpFailure::TooManyRedirects,
       302,
       ""},
      // The redirect page itself must never pass for the answer (or land under a download's name).
      {"redirect with redirects refused", "/moved", "redirect:/hello.txt", With(60, 64ull << 20, 0),
       HttpResult::ConnectionError, HttpFailure::TooManyRedirects, 302, ""},
      {"announced body over the cap", "/huge", "filler:2000000", With(60, 1000000),
       HttpResult::ConnectionError, HttpFailure::BodyTooLarge, 200, ""},
      {"unannounced body over the cap", "/huge", "filler-chunked:2000000", With(60, 1000000),
       HttpResult::ConnectionError, HttpFailure::BodyTooLarge, 200, ""},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases use /hello.txt, so a fault left from one of them would change the answer in
    // the next.
    server.ClearFaults();
    if (!c.fault.empty()) server.SetFault(c.path, HttpFault::Parse(c.fault).value());
    // A new name for each case, so the files of earlier cases stay and can be counted at the end
    // of the loop.
    const std::string name = "file" + std::to_string(index++) + ".bin";
    const auto target = downloads.path() / name;
    // Gives the download something to overwrite: success must replace this text and failure must
    // leave it whole.
    if (toFile) WriteAll(target, "the old file");
    auto request = toFile ? Http::Download(server.Url(c.path), target, c.options)
                          : Http::Get(server.Url(c.path), c.options);
    const HttpResponse& r = Finish(request);
    EXPECT_EQ(r.result, c.result) << r.error;
    EXPECT_EQ(r.failure, c.failure) << r.error;
    EXPECT_EQ(r.status, c.status);
    if (c.result == HttpResult::Success) {
      EXPECT_TRUE(r.error.empty());
      // The same expected text serves both modes; only the place it is read from differs.
      EXPECT_EQ(toFile ? ReadAll(target) : r.body, c.body);
    } else {
      EXPECT_FALSE(r.error.empty());
      if (toFile) {
        EXPECT_EQ(ReadAll(target), "the old file");
      }
    }
    if (toFile) {
      // The index has already moved on, so in the third case it is 3 and two other files are
      // expected. Each earlier target is there even if its download failed, because the old file
      // was written first.
      EXPECT_TRUE(Others(downloads.path(), name).size() == static_cast<std::size_t>(index - 1))
          << "a temporary file was left behind";
    }
  }
  EXPECT_EQ(HttpClient::Get().ActiveCount(), 0u);
}

// Runs the whole table twice, once for each mode.
INSTANTIATE_TEST_SUITE_P(MemoryAndFile, HttpOutcomeTest, ::testing::Values(false, true));

TEST_F(HttpTest, ProtocolErrorsCarryTheStatusLine) {
  auto missing = Http::Get(server.Url("/nothing-here.json"));
  EXPECT_EQ(Finish(missing).error, "HTTP 404 Not Found");
  server.SetFault("/busy", HttpFault::Parse("status:503").value());
  // Nothing is served under this path; the fault alone produces the answer.
  auto busy = Http::Get(server.Url("/busy"));
  const HttpResponse& r = Finish(busy);
  EXPECT_EQ(r.error, "HTTP 503 Service Unavailable");
  EXPECT_EQ(r.body, "status 503\n");  // the error page stays readable
}

TEST_F(HttpTest, NothingListeningIsAConnectionError) {
  int closedPort = 0;
  {
    // A server started and stopped in this block yields a port number that was free a moment ago
    // and has no listener once the block ends.
    HttpServer gone(served.path());
    closedPort = gone.port();
  }
  auto request = Http::Get("http://127.0.0.1:" + std::to_string(closedPort) + "/hello.txt");
  const HttpResponse& r = Finish(request);
  EXPECT_EQ(r.result, HttpResult::ConnectionError);
  EXPECT_EQ(r.failure, HttpFailure::Connect);
  // No connection means no status line, so the status stays 0.
  EXPECT_EQ(r.status, 0);
}

// Addresses come from downloaded documents: only the web is reachable, also through a redirect.
TEST_F(HttpTest, OnlyHttpAndHttpsAreFollowed) {
  WriteAll(downloads.path() / "secret.txt", "local secret");
  const std::string local = "file://" + (downloads.path() / "secret.txt").string();
  HttpFault toFile;
  // Set directly on the fault, so that the server redirects to a local file that really exists and
  // could be copied.
  toFile.redirectTo = local;
  server.SetFault("/sneaky", toFile);
  // Three ways in: a local file asked for directly, the same file through a redirect from the
  // server, and a scheme that is neither http nor https.
  for (const std::string& url : {local, server.Url("/sneaky"), std::string("gopher://x/")}) {
    SCOPED_TRACE(url);
    // Made as a download so that a followed address would leave a visible copy behind.
    auto request = Http::Download(url, downloads.path() / "copy.txt");
    const HttpResponse& r = Finish(request);
    EXPECT_EQ(r.result, HttpResult::ConnectionError);
    // The redirected request fails for the same reason as the direct one, so the scheme is checked
    // again at each hop and not just on the address first given.
    EXPECT_EQ(r.failure, HttpFailure::InvalidUrl) << r.error;
    EXPECT_FALSE(std::filesystem::exists(downloads.path() / "copy.txt"));
  }
}

// Certificates are checked: a server whose certificate nobody signed is refused, not read.
TEST_F(HttpTest, UntrustedCertificateIsRefused) {
  HttpServer tls(served.path(), {.tls = true});
  ASSERT_TRUE(tls.running()) << tls.error();
  // Makes sure that the request below really goes over TLS; on a plain address there would be no
  // certificate to refuse.
  ASSERT_TRUE(tls.Url("/hello.txt").starts_with("https://"));
  auto request = Http::Get(tls.Url("/hello.txt"));
  const HttpResponse& r = Finish(request);
  EXPECT_EQ(r.result, HttpResult::ConnectionError);
  EXPECT_EQ(r.failure, HttpFailure::Tls) << r.error;
  EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpTest, DownloadsSweepCrashLeftoversAndNeedAFolder) {
  // Crashed runs of another process left temporaries (the folder is cleared of them all at its
  // first download); unrelated files stay.
  WriteAll(downloads.path() / "hello.txt.1-3.part", "half");
  // Left by a different target than the one downloaded below, which shows that the sweep covers
  // the folder and not just leftovers of the same name.
  WriteAll(downloads.path() / "tile.png.1-4.part", "half");
  WriteAll(downloads.path() / "hello.txt.notes", "keep");
  // Ends like a temporary but lacks the pair of numbers before the ending, so it counts as
  // somebody's own file and must survive.
  WriteAll(downloads.path() / "notes.part", "keep");
  auto request = Http::Download(server.Url("/hello.txt"), downloads.path() / "hello.txt");
  EXPECT_TRUE(Finish(request).ok());
  EXPECT_FALSE(std::filesystem::exists(downloads.path() / "hello.txt.1-3.part"));
  std::vector<std::string> left = Others(downloads.path(), "hello.txt");
  // Directory listings come in no set order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"hello.txt.notes", "notes.part"}));

  auto nowhere = Http::Download(server.Url("/hello.txt"), downloads.path() / "no" / "x.txt");
  // Done without a single step: the missing folder "no" is noticed when the download is asked for,
  // not after a transfer.
  EXPECT_TRUE(nowhere.isDone());
  EXPECT_EQ(nowhere.response().failure, HttpFailure::File);
  EXPECT_NE(nowhere.response().error.find("x.txt"), std::string::npos);
}

// --- owners ------------------------------------------------------------------------------------

struct Listener : engine::Behaviour {};

TEST_F(HttpTest, DestroyedOwnerCancelsRoutineAndDownload) {
  // A server that takes the request and never answers keeps the transfer open for as long as the
  // test needs it.
  server.SetFault("/slow.bin", HttpFault::Parse("hang").value());
  auto* fetcher = world.Add<Fetcher>("Fetcher");
  fetcher->url = server.Url("/slow.bin");
  fetcher->file = downloads.path() / "slow.bin";
  fetcher->StartRoutine(fetcher->Fetch());
  // Waits until the server has counted the request, so that what gets cancelled is a transfer
  // under way and not one still to be sent.
  ASSERT_TRUE(world.RunUntil([&] { return server.RequestCount("/slow.bin") == 1; }, 60.0));
  EXPECT_EQ(HttpClient::Get().ActiveCount(), 1u);
  EXPECT_EQ(Others(downloads.path(), "").size(), 1u);  // the temporary file

  engine::Destroy(fetcher->gameObject());
  // Gives the destruction a frame to take effect; the owner, its routine and the request that
  // routine was awaiting are gone when the counts are checked.
  world.Step();
  EXPECT_EQ(HttpClient::Get().ActiveCount(), 0u);
  EXPECT_TRUE(Others(downloads.path(), "").empty());
  world.RunFor(1.0);  // nothing resumes on the destroyed owner (ASan would see it)
}

TEST_F(HttpTest, DestroyedCallbackOwnerIsNeverCalled) {
  server.SetFault("/slow.txt", HttpFault::Parse("hang").value());
  int calls = 0;
  auto* owner = world.Add<Listener>("Owner");
  // The handle is kept elsewhere: the owner's death alone must end the transfer.
  auto waiting = Http::Get(server.Url("/slow.txt"));
  // Passing the owner ties the callback and the transfer to its life, even though the handle
  // itself stays with the test.
  waiting.OnCompleted(*owner, [&](const HttpResponse&) { ++calls; });
  ASSERT_TRUE(world.RunUntil([&] { return server.RequestCount("/slow.txt") == 1; }, 60.0));

  engine::DestroyImmediate(owner->gameObject());
  world.Step();
  EXPECT_TRUE(waiting.isDone());
  // The kept handle still gives an outcome, so code that polls it sees the request end instead of
  // waiting forever.
  EXPECT_EQ(waiting.response().failure, HttpFailure::Cancelled);
  EXPECT_EQ(HttpClient::Get().ActiveCount(), 0u);
  // Extra frames in which a late callback would show up in the count.
  world.RunFor(0.5);
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, DroppingTheHandleCancels) {
  server.SetFault("/slow.txt", HttpFault::Parse("hang").value());
  // Declared outside the block because the callback refers to it and the count is read after the
  // request has gone.
  int calls = 0;
  {
    auto request = Http::Download(server.Url("/slow.txt"), downloads.path() / "slow.txt");
    request.OnCompleted([&](const HttpResponse&) { ++calls; });
    ASSERT_TRUE(world.RunUntil([&] { return server.RequestCount("/slow.txt") == 1; }, 60.0));
  }
  // Checked with no step in between: the handle's destruction at the end of the block ends the
  // transfer and removes the temporary file itself, without help from the frame loop.
  EXPECT_EQ(HttpClient::Get().ActiveCount(), 0u);
  EXPECT_TRUE(Others(downloads.path(), "").empty());
  world.RunFor(0.5);
  EXPECT_EQ(calls, 0);
}

}  // namespace
