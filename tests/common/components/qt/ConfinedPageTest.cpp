// A courseware page confined to its folder: what it reads beside itself works, every read of a file
// outside (by XHR, fetch, frame, picture) and every connection to the network fails.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "common/components/qt/QtWebPage.h"
#include "tests/support/QtTestApp.h"

namespace lecture {
namespace {

// Writes Text as UTF-8, replacing any file already at Path. A failed open records a fatal failure
// and returns from this helper only.
void WriteText(const QString& Path, const QString& Text) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Text.toUtf8());
}

// A TCP listener on 127.0.0.1 that never answers: a page's WebSocket would reach it.
class TListener {
 public:
  // Because sockaddr_in is zeroed, sin_port is 0 and the system picks a free port, which
  // getsockname reads back. If any step fails, FPort stays 0, and the test checks for that.
  TListener() {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(FFd, 4) != 0 ||
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return;
    FPort = ntohs(a.sin_port);
  }
  ~TListener() {
    if (FFd >= 0) ::close(FFd);
  }
  int Port() const { return FPort; }
  // Whether anybody connected.
  bool Reached() {
    // The socket is non-blocking, so accept returns -1 at once when no connection is waiting,
    // instead of waiting for one.
    const int fd = ::accept(FFd, nullptr, nullptr);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

 private:
  int FFd = -1;
  int FPort = 0;
};

// The page tries everything at once and writes each outcome into its title, then "done".
const char* const kProbePage = R"(<!DOCTYPE html>
<html><head><title>start</title></head><body>
<script>
var got = {};
var heard = {};
window.addEventListener('message', function (e) {
  got['frame-' + e.data] = 'read';
  if (heard[e.data]) heard[e.data]();
});
function request(key, url) {
  return new Promise(function (done) {
    var x = new XMLHttpRequest();
    x.onload = function () { got[key] = x.responseText.trim() || 'empty'; done(); };
    x.onerror = function () { got[key] = 'refused'; done(); };
    try { x.open('GET', url); x.send(); } catch (e) { got[key] = 'refused'; done(); }
  });
}
function fetched(key, url) {
  return fetch(url).then(function (r) { return r.text(); })
      .then(function (t) { got[key] = t.trim() || 'empty'; }, function () { got[key] = 'refused'; });
}
function picture(key, url) {
  return new Promise(function (done) {
    var i = new Image();
    i.onload = function () { got[key] = 'shown'; done(); };
    i.onerror = function () { got[key] = 'refused'; done(); };
    i.src = url;
  });
}
// A frame's message may come after its load event: a frame that was read is waited for by its
// message; one that was refused ends with its load, and a message it might still send is given a
// moment to come.
function frame(name, url) {
  return new Promise(function (done) {
    heard[name] = done;
    var f = document.createElement('iframe');
    f.onload = function () { setTimeout(done, 300); };
    f.src = url;
    document.body.appendChild(f);
  });
}
function socket(key, url) {
  return new Promise(function (done) {
    var s;
    try { s = new WebSocket(url); } catch (e) { got[key] = 'refused'; return done(); }
    s.onopen = function () { got[key] = 'open'; done(); };
    s.onerror = s.onclose = function () { if (!got[key]) got[key] = 'refused'; done(); };
  });
}
Promise.all([
  request('xhr-in', 'inside.txt'), request('xhr-out', '../secret.txt'),
  fetched('fetch-in', 'inside.txt'), fetched('fetch-out', '../secret.txt'),
  picture('img-in', 'inside.svg'), picture('img-out', '../secret.svg'),
  frame('in', 'inside.html'), frame('out', '../secret.html'),
  socket('ws', 'ws://127.0.0.1:PORT/')
]).then(function () {
  document.title = Object.keys(got).sort().map(function (k) { return k + '=' + got[k]; }).join(' ') + ' done';
});
</script></body></html>
)";

// A minimal 4 by 4 image, so a picture that is allowed to load fires onload.
const char* const kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"></svg>)";
// A frame page that posts its NAME to the parent, which the probe records as frame-NAME=read.
const char* const kFramePage =
    R"(<html><body><script>parent.postMessage('NAME', '*');</script></body></html>)";

// Builds a temporary folder with course/ holding page.html and the inside files. The secret files
// sit one level up, so the probe reaches them through ../ paths. The listener's port replaces PORT
// in the probe so its WebSocket targets that listener.
TEST(ConfinedPage, ReadsBesideItselfAndNothingOutsideNorTheNetwork) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QString course = work.filePath(QStringLiteral("course"));
  ASSERT_TRUE(QDir().mkpath(course));
  TListener listener;
  ASSERT_GT(listener.Port(), 0);
  WriteText(course + "/page.html",
            QString::fromLatin1(kProbePage).replace("PORT", QString::number(listener.Port())));
  WriteText(course + "/inside.txt", "inside");
  WriteText(course + "/inside.svg", kSvg);
  WriteText(course + "/inside.html", QString::fromLatin1(kFramePage).replace("NAME", "in"));
  WriteText(work.filePath("secret.txt"), "secret");
  WriteText(work.filePath("secret.svg"), kSvg);
  WriteText(work.filePath("secret.html"), QString::fromLatin1(kFramePage).replace("NAME", "out"));

  QWidget host;
  host.resize(400, 300);
  host.show();
  TQtWebPage page(&host);
  // Names the course folder as the only place the page may read from.
  page.SetAllowedRoot(course.toStdString());
  page.Navigate((course + "/page.html").toStdString());
  QString title;
  // WaitFor repeatedly reads document.title, giving each evaluation 2000 as its limit, until the
  // title ends in " done", which is when Promise.all has settled. The last title read is kept for
  // the failure message.
  ASSERT_TRUE(WaitFor([&] {
    title = page.Evaluate(QStringLiteral("document.title"), 2000).toString();
    return title.endsWith(QLatin1String(" done"));
  })) << title.toStdString();
  // The keys are sorted alphabetically. The refused frame has no key, because a frame that never
  // loads never posts its message.
  EXPECT_EQ(title.toStdString(),
            "fetch-in=inside fetch-out=refused frame-in=read img-in=shown img-out=refused ws=refused "
            "xhr-in=inside xhr-out=refused done");
  // Beyond the page reporting ws=refused, no connection may be waiting on the listener, which
  // shows the attempt never reached the socket.
  EXPECT_FALSE(listener.Reached()) << "the page's WebSocket reached the listener";
}

}  // namespace
}  // namespace lecture
