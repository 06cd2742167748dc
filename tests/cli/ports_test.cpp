// hlx520-flash ports lists the numbers pinned to pseudo-terminals, in ascending order, with their paths.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/platform/pty.h"

TEST(CliPorts, ListsPinnedPseudoTerminalsAsThreeAndSeven) {
  test_pty::Pty three;
  test_pty::Pty seven;
  ASSERT_TRUE(three.Ok() && seven.Ok());
  // Pinned the other way round in the environment, to show the listing is by number.
  const std::string command = "HLX520_COM7=" + seven.Path() + " HLX520_COM3=" + three.Path() + " " +
                              HLX520_FLASH_PATH + " ports </dev/null";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buf[256];
  while (fgets(buf, sizeof buf, out) != nullptr) text += buf;
  ASSERT_EQ(pclose(out), 0);

  std::vector<std::string> ours;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("3\t", 0) == 0 || line.rfind("7\t", 0) == 0) ours.push_back(line);
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"3\t" + three.Path(), "7\t" + seven.Path()})) << text;
}

// A port's name may come from anyone who can make a link: it is shown with its control characters escaped.
TEST(CliPorts, ShowsAPortNameWithControlCharactersEscaped) {
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  const std::string link = "/tmp/hlx_ports_\x1b[2J\x1b]0;x\x07_" + std::to_string(::getpid());
  ::unlink(link.c_str());
  ASSERT_EQ(::symlink(pty.Path().c_str(), link.c_str()), 0);
  const std::string command = "HLX520_COM5='" + link + "' " + HLX520_FLASH_PATH + " ports </dev/null";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buf[256];
  while (fgets(buf, sizeof buf, out) != nullptr) text += buf;
  pclose(out);
  ::unlink(link.c_str());
  EXPECT_NE(text.find("5\t/tmp/hlx_ports_\\x1b[2J\\x1b]0;x\\x07_"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
}
