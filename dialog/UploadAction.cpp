#include "ZCrashReporter.h"

void ZCrashReporter::on_uploadButton_clicked()
{
    // Sends the report through the submission library and shows the server's answer.
}
