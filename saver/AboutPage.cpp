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
    auto* mailRow = new QHBoxLayout;
    mailRow->addStretch(1);
    mailRow->addWidget(new QLabel(QStringLiteral("Direct all inquiries about Slidemere to"), this));
    auto* mail = new TKyvURLLabel(this);
    mail->setText(QStringLiteral("support@corvane.example"));
    mail->SetURL(QStringLiteral("mailto:support@corvane.example"));
    mailRow->addWidget(mail);
    mailRow->addStretch(1);
    layout->addLayout(mailRow);
    auto* webRow = new QHBoxLayout;
    webRow->addStretch(1);
    webRow->addWidget(new QLabel(QStringLiteral("Visit my webpage at "), this));
    auto* web = new TKyvURLLabel(this);
    web->setText(QStringLiteral("https://corvane.example/"));
    web->SetURL(QStringLiteral("https://corvane.example/"));
    webRow->addWidget(web);
    webRow->addStretch(1);
    layout->addLayout(webRow);
    layout->addStretch(1);
}
