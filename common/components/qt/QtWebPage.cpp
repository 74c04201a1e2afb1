#include "common/components/qt/QtWebPage.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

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
}  // namespace

TQtWebPage::TQtWebPage(QWidget* Parent) : FView(new QWebEngineView(Parent)) {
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
