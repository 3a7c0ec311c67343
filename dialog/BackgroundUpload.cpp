// SPDX-License-Identifier: MIT
#include "BackgroundUpload.h"

#include <QMetaObject>

BackgroundUpload::~BackgroundUpload()
{
    if (!worker_.joinable())
        return;
    cancel();
    worker_.join();
}

void BackgroundUpload::start(Job job)
{
    // Assigning to a thread that still runs ends the program, and a fresh progress would clear
    // the running job's cancel.
    if (isRunning())
        return;
    progress_.bodyBytes = 0;
    progress_.sentBytes = 0;
    progress_.cancelRequested = false;
    worker_ = std::thread([this, job = std::move(job)] {
        outcome_ = job(progress_);
        // Queued to this object's thread; a notice that finds the thread joined already (a
        // cancel that waited) does nothing, and one still queued when the object goes is dropped.
        QMetaObject::invokeMethod(this, &BackgroundUpload::join, Qt::QueuedConnection);
    });
}

void BackgroundUpload::cancelAndWait()
{
    cancel();
    join();
}

void BackgroundUpload::join()
{
    if (!worker_.joinable())
        return;
    worker_.join();
    emit finished();
}
