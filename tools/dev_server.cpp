// orchard-dev-server: serves a folder (content/dev-server/ by default) on 127.0.0.1 so the game
// can be played against it (orchard --server http://127.0.0.1:8765). Faults on demand per path,
// with the same spelling as the tests' server: --fault /ads/config.json=status:503.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/http_server.h"

// Parses the options, starts the HTTP server on the chosen folder, registers the requested faults,
// prints the address and then blocks in Wait. Faults go in once the server runs but before its
// address is printed. The exit code is 1 when the server cannot start and 2 for a malformed fault;
// option errors leave through CLI11_PARSE.
int main(int argc, char** argv) {
  CLI::App app{"Serves the game's development server folder on 127.0.0.1", "orchard-dev-server"};
  int port = 8765;
  std::string root = "content/dev-server";
  std::vector<std::string> faults;
  app.add_option("--port", port, "Port on 127.0.0.1 (0: any free port)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--root", root, "Folder to serve")->check(CLI::ExistingDirectory);
  app.add_option("--fault", faults,
                 "PATH=FAULT, e.g. /a.json=status:503, delay:250, hang, reset, truncate:100, "
                 "trickle:64/20, filler:1000000, filler-chunked:1000000, redirect:/b, loop; "
                 "join several with ','")
      ->type_name("PATH=FAULT");

  bool tls = false;
  app.add_flag("--tls", tls, "HTTPS with a throw-away self-signed certificate (clients refuse it)");
  bool quiet = false;
  app.add_flag("--quiet", quiet, "Do not print each request");
  CLI11_PARSE(app, argc, argv);
  engine::testing::HttpServer server(
      root, {.port = port, .threads = 16, .logRequests = !quiet, .tls = tls});
  if (!server.running()) {
    std::fprintf(stderr, "orchard-dev-server: %s\n", server.error().c_str());
    return 1;
  }
  for (const auto& f : faults) {
    const auto eq = f.find('=');
    // Splits at the first '=': "/a.json=status:503" gives the path "/a.json" and the fault
    // "status:503". Without '=' there is no fault, so the check below also guards the use of `eq`
    // in SetFault.
    const auto fault = eq == std::string::npos
                           ? std::nullopt
                           : engine::testing::HttpFault::Parse(f.substr(eq + 1));
    if (!fault || f.empty() || f[0] != '/') {
      std::fprintf(stderr, "orchard-dev-server: bad --fault '%s' (PATH=FAULT, PATH from /)\n",
                   f.c_str());
      return 2;
    }
    server.SetFault(f.substr(0, eq), *fault);
    std::printf("fault %s\n", f.c_str());
  }
  std::printf("orchard-dev-server: serving %s on %s\n",
              std::filesystem::absolute(root).string().c_str(), server.BaseUrl().c_str());
  // Wait blocks, and stdout is usually buffered when piped, so without the flush a script could
  // not read the address, which it needs with port 0.
  std::fflush(stdout);
  server.Wait();
  return 0;
}
