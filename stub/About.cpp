#include "stub/About.h"
#include "components/KyvURLLabel.h"
#include "stub/SaverOptions.h"
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont TitleFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

QLabel* CentredLabel(const QString& text, QWidget* owner)
{
    auto* label = new QLabel(text, owner);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* owner, const QString& description, const QString& creator, const QString& programFile)
    : QDialog(owner)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    const QString file = programFile.isEmpty() ? TSaverOptions::OwnFileName() : programFile;
    // The name without its folder and without the extension, when it has one.
    const QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    setWindowTitle(QStringLiteral("About ") + (dot > 0 ? name.left(dot) : name) + QStringLiteral("..."));

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* lines = new QVBoxLayout(panel);
    lines->addWidget(CentredLabel(QStringLiteral("This screen saver was created using"), panel));
    QLabel* product = CentredLabel(QStringLiteral("Slidemere 4.2"), panel);
    product->setFont(TitleFont());
    lines->addWidget(product);
    LinkLabel = new TKyvURLLabel(panel);
    LinkLabel->setText(QStringLiteral("slidemere.example.org"));
    LinkLabel->SetURL(QStringLiteral("https://slidemere.example.org/"));
    LinkLabel->setAlignment(Qt::AlignCenter);
    lines->addWidget(LinkLabel);
    lines->addWidget(CentredLabel(QStringLiteral("Slide shows of your own pictures, by Corvane Software."), panel));
    lines->addSpacing(8);
    DescLabel = CentredLabel(description, panel);
    DescLabel->setFont(TitleFont());
    lines->addWidget(DescLabel);
    ByLabel = CentredLabel(QStringLiteral("Created by ") + creator, panel);
    lines->addWidget(ByLabel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}
