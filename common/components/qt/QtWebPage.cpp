#include "common/components/qt/QtWebPage.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <cstdio>

#include "common/components/qt/QtFillParent.h"

namespace lecture {
namespace {
// Quotes Text as a script string literal.
QString ScriptString(const QString& Text) {
  QString quoted = Text;
  quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"))
      .replace(QLatin1String("'"), QLatin1String("\\'"))
      .replace(QLatin1String("\n"), QLatin1String("\\n"))
      .replace(QLatin1String("\r"), QLatin1String("\\r"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool IsNetwork(const QUrl& Url) {
  const QString scheme = Url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("ws") || scheme == QLatin1String("wss") || scheme == QLatin1String("ftp");
}

// The file's path with links resolved, as far as it exists, so that neither "..", nor a link
// inside the folder, leads out of it.
QString RealPath(const QString& Path) {
  const QString clean = QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
  const QString real = QFileInfo(clean).canonicalFilePath();
  return real.isEmpty() ? clean : real;
}
}  // namespace

// Watches every request of the view's pages: local files only beneath the allowed folder, and no
// network for local pages. The one page outside the folder it lets through is the one the program
// itself navigated to.
class TQtPageConfinement : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void SetRoot(const QString& Folder) {
    if (Folder.isEmpty()) {
      FRoot.clear();
      FRemoteRoot = QUrl();
      return;
    }
    const QUrl url = QUrl::fromUserInput(Folder, QString(), QUrl::AssumeLocalFile);
    if (IsNetwork(url)) {
      FRoot.clear();
      FRemoteRoot = url;
    } else {
      FRemoteRoot = QUrl();
      FRoot = RealPath(url.isLocalFile() ? url.toLocalFile() : Folder);
    }
  }
  void SetNavigated(const QUrl& Url) { FNavigated = Url.adjusted(QUrl::RemoveFragment); }

  void interceptRequest(QWebEngineUrlRequestInfo& Info) override {
    const QUrl url = Info.requestUrl();
    const QUrl from = Info.firstPartyUrl();
    const bool ownNavigation = Info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
                               url.adjusted(QUrl::RemoveFragment) == FNavigated;
    if (ownNavigation) return;
    if (url.isLocalFile() && !Allowed(url)) return Refuse(Info, "it is outside the courseware's folder");
    const QUrl initiator = Info.initiator();
    if (IsNetwork(url) &&
        (from.isLocalFile() || initiator.scheme() == QLatin1String("file") ||
         initiator.toString() == QLatin1String("null")) &&
        !FRemoteRoot.isValid())
      return Refuse(Info, "a local page reaches no network");
  }

 private:
  bool Allowed(const QUrl& Url) const {
    // A courseware served over HTTP names no local file at all.
    if (FRemoteRoot.isValid()) return false;
    if (FRoot.isEmpty()) return true;
    const QString path = RealPath(Url.toLocalFile());
    return path == FRoot ||
           path.startsWith(FRoot.endsWith(QLatin1Char('/')) ? FRoot : FRoot + QLatin1Char('/'));
  }
  static void Refuse(QWebEngineUrlRequestInfo& Info, const char* Why) {
    Info.block(true);
    std::fprintf(stderr, "page: refused %s: %s\n", Info.requestUrl().toString().toLocal8Bit().constData(),
                 Why);
  }

  QString FRoot;
  QUrl FRemoteRoot;
  QUrl FNavigated;
};

TQtWebPage::TQtWebPage(QWidget* Parent) : FView(new QWebEngineView(Parent)) {
  FProfile = new QWebEngineProfile();  // no storage name: off the record
  FConfinement = new TQtPageConfinement(FProfile);
  FProfile->setUrlRequestInterceptor(FConfinement);
  QWebEngineSettings* settings = FProfile->settings();
  // Pages read their own folder's files (frames, pictures, scripts); the interceptor keeps them
  // there. Nothing local reaches the network.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  auto* page = new QWebEnginePage(FProfile, FView);
  // The profile must outlive its page.
  QObject::connect(page, &QObject::destroyed, FProfile, &QObject::deleteLater);
  FView->setPage(page);
  new TQtFillParent(FView, Parent);
  QObject::connect(FView, &QWebEngineView::loadStarted, FView, [this] { FBusy = true; });
  QObject::connect(FView, &QWebEngineView::loadFinished, FView, [this](bool) {
    FBusy = false;
    if (auto handler = FEvents.DocumentComplete) handler(GetLocationURL());
  });
}

TQtWebPage::~TQtWebPage() {
  if (!FView) return;
  // A page may be freed from its own DocumentComplete handler, inside the view's signal: cut the
  // view off from us now and let it go once the event loop is back.
  QObject::disconnect(FView, nullptr, nullptr, nullptr);
  FView->hide();
  FView->deleteLater();
}

void TQtWebPage::Navigate(const std::string& Url) {
  const QString text = QString::fromStdString(Url).trimmed();
  QUrl url = QUrl::fromUserInput(text, QString(), QUrl::AssumeLocalFile);
  // A local page followed by "#place" is that page at that place, unless a file is named so.
  const qsizetype mark = text.indexOf(QLatin1Char('#'));
  if (url.isLocalFile() && mark > 0 && !QFileInfo::exists(url.toLocalFile()) &&
      QFileInfo::exists(text.left(mark))) {
    url = QUrl::fromLocalFile(text.left(mark));
    url.setFragment(text.mid(mark + 1));
  }
  if (text.isEmpty() || !url.isValid()) throw EComponentError("cannot navigate to \"" + Url + "\"");
  if (!FView) throw EComponentError("the page's window is gone");
  // Busy from the call on, as the page's own start of loading only comes with the event loop.
  FBusy = true;
  if (FConfinement) FConfinement->SetNavigated(url);
  FView->load(url);
}

std::string TQtWebPage::GetLocationURL() const {
  return FView ? FView->url().toString().toStdString() : std::string();
}

void TQtWebPage::SetBodyBorder(const std::string& Style) {
  if (!FView) return;
  FView->page()->runJavaScript(QStringLiteral("if (document.body) document.body.style.border = %1;")
                                   .arg(ScriptString(QString::fromStdString(Style))));
}

void TQtWebPage::ClickFirstFrameBody() {
  // The answer names what was missing, or is empty when the click was delivered.
  static const QString click = QStringLiteral(
      "(function () {"
      "  try {"
      "    var frame = window.frames[0];"
      "    if (!frame) return 'the page has no frame';"
      "    var body = frame.document && frame.document.body;"
      "    if (!body) return 'the first frame has no body';"
      "    body.click();"
      "    return '';"
      "  } catch (e) { return String(e); }"
      "})()");
  const QVariant answer = Evaluate(click);
  if (!answer.isValid()) throw EComponentError("the page did not answer the click");
  if (!answer.toString().isEmpty())
    throw EComponentError("cannot click the slide: " + answer.toString().toStdString());
}

void TQtWebPage::SetVisible(bool Value) {
  if (FView) FView->setVisible(Value);
}

void TQtWebPage::SetAllowedRoot(const std::string& Folder) {
  if (FView && FConfinement) FConfinement->SetRoot(QString::fromStdString(Folder));
}

QVariant TQtWebPage::Evaluate(const QString& Script, int TimeoutMs) {
  if (!FView) return QVariant();
  QEventLoop loop;
  auto answer = std::make_shared<QVariant>();
  auto done = std::make_shared<bool>(false);
  FView->page()->runJavaScript(Script, [answer, done, &loop](const QVariant& Value) {
    // The page may answer after we gave up waiting; then the loop is gone.
    if (*done) return;
    *done = true;
    *answer = Value.isValid() ? Value : QVariant(QString());
    loop.quit();
  });
  if (!*done) {
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  *done = true;
  return *answer;
}

}  // namespace lecture
