/*
 * Feeds one device's samples to an Hdf5Writer. begin creates the file, write runs each trigger
 * through its own LossCounter and records a gap before appending the batch, and finish adds the
 * overflows and totals and closes. Without a writer, write throws while finish returns quietly.
 */
#include "tavo_recorder/hdf5_sink.h"

namespace tavo::recorder {

Hdf5Sink::Hdf5Sink(const std::string &path) : path_(path) {}

void Hdf5Sink::check(bool ok)
{
    if (!ok)
        throw SinkError(writer_ ? writer_->Error() : "the recording " + path_ + " is not open");
}

void Hdf5Sink::begin(const RecordingInfo &info)
{
    std::string error;
    writer_ = Hdf5Writer::Create(path_, {Hdf5Device{info, "timer"}}, Hdf5Options{}, error);
    if (!writer_)
        throw SinkError(error);
}

void Hdf5Sink::write(std::span<const Sample> samples)
{
    if (!writer_)
        check(false);
    for (const Sample &s : samples) {
        const uint64_t gaps = gaps_.gaps(), lost = gaps_.lost(), row = gaps_.samples();
        gaps_.sample(s.trigger);
        if (gaps_.gaps() != gaps) {
            LossEvent e;
            e.row = row;
            e.lost = gaps_.lost() - lost;
            e.triggerAfter = s.trigger;
            // Steps back over the lost values with the 16-bit wrap: trigger 2 after 4 lost gives
            // 65533, since 65534, 65535, 0 and 1 are missing.
            e.triggerBefore = static_cast<uint32_t>((s.trigger - e.lost - 1) & 0xFFFFu);
            check(writer_->AddLoss(0, e));
        }
    }
    check(writer_->Append(0, samples.data(), samples.size()));
}

void Hdf5Sink::finish(const LossCounter &losses)
{
    if (!writer_)
        return;
    for (const Overflow &o : losses.overflowList())
        check(writer_->MarkOverflow(0, o.atSample, o.lastTrigger));
    check(writer_->SetTotals(0, losses));
    const bool ok = writer_->Close();
    // Copied first, because reset destroys the writer that holds it.
    const std::string error = writer_->Error();
    writer_.reset();
    if (!ok)
        throw SinkError(error);
}

} // namespace tavo::recorder
