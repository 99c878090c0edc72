// vexmo-emu --listen PATH [--config FILE]
// Serves emulated mice over the remote-device protocol at PATH, so the program
// and vexmoctl can run against them from another process (--hid remote:PATH).
// Control commands on standard input (see emu_control.h); SIGINT or SIGTERM
// ends it.
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "common/version.h"
#include "emu_control.h"
#include "emulator/isp/mouse_with_loader.h"
#include "platform/hid/remote_server.h"

namespace {

constexpr std::string_view kUsage =
    "usage: vexmo-emu --listen PATH [--config FILE]\n"
    "  serves emulated mice at the socket PATH (vexmo and vexmoctl: --hid remote:PATH)\n"
    "  --config FILE  the mice of an emulator data file (default: one mouse)\n"
    "  --help, --version\n"
    "Control commands on standard input: help lists them; quit ends the server.\n";

int usage() {
  std::fputs(kUsage.data(), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status =
          vexmo::answerHelpOrVersion({argv + 1, argv + argc}, "vexmo-emu", kUsage)) {
    return *status;
  }
  std::string listen, config;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--listen" || arg == "--config") && i + 1 < argc) {
      (arg == "--listen" ? listen : config) = argv[++i];
    } else {
      return usage();
    }
  }
  if (listen.empty()) return usage();

  // Signals are taken by sigwait below, never by a handler on another thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::string error;
  // Shared with the control thread, which is never joined (it may sit in a
  // read of standard input when the signal comes): whichever ends last frees it.
  std::shared_ptr<vexmo::emu::EmulatorBackend> backend =
      vexmo::emu::createEmulatorBackendWithLoaders(config, &error);
  if (!backend) {
    std::fprintf(stderr, "vexmo-emu: %s\n", error.c_str());
    return 1;
  }
  vexmo::hid::RemoteServer server(*backend);
  if (!server.start(listen, &error)) {
    std::fprintf(stderr, "vexmo-emu: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening on %s\n", listen.c_str());
  std::fflush(stdout);

  // Control commands; at the end of input the server keeps running.
  std::thread control([backend] {
    std::string line;
    while (std::getline(std::cin, line)) {
      const auto result = vexmo::emu::runControlCommand(*backend, line);
      std::fputs(result.output.c_str(), stdout);
      std::fflush(stdout);
      if (result.quit) {
        kill(getpid(), SIGTERM);
        return;
      }
    }
  });
  control.detach();

  int signal = 0;
  sigwait(&signals, &signal);
  server.stop();
  std::remove(listen.c_str());
  return 0;
}
