#include "saver/AboutPage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/KyvURLLabel.h"
#include "saver/SMConfigImpl.h"

TAboutPage::TAboutPage()
{
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap::fromImage(SampleBitmap(0).scaled(160, 120)));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    const QString version = QCoreApplication::applicationVersion();
    for (const QString& line : {QStringLiteral("Slidemere picture slide-show screen saver"),
             QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("4") : version),
             QStringLiteral("Build ") + (version.isEmpty() ? QStringLiteral("4") : version),
             QStringLiteral("Copyright (c) Corvane")}) {
        auto* label = new QLabel(line, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    // A lead text and its link, centred on one row.
    const auto linkRow = [this, layout](const QString& lead, const QString& text, const QString& url) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(new QLabel(lead, this));
        auto* link = new TKyvURLLabel(this);
        link->setText(text);
        link->SetURL(url);
        row->addWidget(link);
        row->addStretch(1);
        layout->addLayout(row);
    };
    linkRow(QStringLiteral("Direct all inquiries about Slidemere to"), QStringLiteral("support@corvane.example"),
        QStringLiteral("mailto:support@corvane.example"));
    linkRow(QStringLiteral("Visit my webpage at "), QStringLiteral("https://corvane.example/"),
        QStringLiteral("https://corvane.example/"));
    layout->addStretch(1);
}
