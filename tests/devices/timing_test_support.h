#pragma once
// A counter with its channels in use by one bean, as the timing solver tests need them.

#include "devices/ccf_device.h"
#include "devices/device_test_support.h"
#include "devices/prescaler_device.h"
#include "devices/serial_device.h"
#include "devices/timer_device.h"

#include <cstdint>
#include <initializer_list>

namespace ds::test {

// Puts the serial channel in use by the bean, asking for one baud rate.
inline void PrepareSerial(TSerialDevice& serial, TTestModel& model, TRecordingOwner& bean,
                          std::uint16_t index) {
    serial.SetModel(&model);
    serial.SetPosition(6, index);
    serial.SetOwner(&bean, nullptr);
    serial.Use(0);
    serial.Request.TimingMode = 7;
    serial.Request.RequirementCount = 1;
}

struct TTimingRig {
    TTestModel model;
    TRecordingOwner bean{"Bean"};
    TTimerDevice counter;

    TTimingRig() {
        counter.SetModel(&model);
        counter.SetPosition(3, 1);
        counter.Features = {FeatTCOUNTER};
    }
    // Puts the channel in use by the bean with one part requested.
    void Prepare(TCCFDevice& c, std::uint8_t part, TDeviceFeatureSet features,
                 std::uint16_t index) {
        c.SetModel(&model);
        c.SetPosition(4, index);
        c.Parts = part;
        c.RequestedParts = part;
        c.Features = features;
        c.SetOwner(&bean, nullptr);
        c.Use(0);
    }
    // Requirement places from 1, each {wanted, low, high}.
    static void Require(TCCFDevice& c, std::uint8_t mode,
                        std::initializer_list<std::initializer_list<long double>> places) {
        c.Request.TimingMode = mode;
        int i = 0;
        for (const auto& p : places) {
            auto it = p.begin();
            TTimingRequirementPlace& place = c.Request.At(++i);
            place.Wanted = *it++;
            place.Low = *it++;
            place.High = *it;
        }
        c.Request.RequirementCount = static_cast<std::uint16_t>(i);
    }
    // Lets the channel clock the serial channel, which asks for one period: the channel is
    // in use by the bean with sharing mode sharing and nothing of its own to meet.
    void Feed(TCCFDevice& feeder, std::uint8_t sharing, TSerialDevice& serial,
              TTimingRequirementPlace place) {
        feeder.Request.TimingMode = 15;
        feeder.Request.SharingMode = sharing;
        feeder.FedDevices = {&serial};
        feeder.FedRequests.resize(1);
        PrepareSerial(serial, model, bean, 1);
        serial.Request.SharingMode = 12;
        serial.Request.At(1) = place;
    }
    std::int32_t Direction() { return model.TimingFeedback().TimingDirection; }
};

// The system prescaler at the root of the timing tree, a fixed stage of 1 that feeds the devices
// given, solved as the CPU model's timing build solves it: the solution cleared, the fixed chain
// marked, then the root solved at the clock with ratio 1 and stage 1.
struct TSystemRoot {
    static constexpr int FeatSYSPRESC = 73;
    TPrescalerDevice root;

    TSystemRoot(TTestModel& model, std::initializer_list<TDevHierarchy*> fed) {
        root.SetModel(&model);
        root.SetPosition(2, 1);
        root.Features = {FeatPRESC, FeatSYSPRESC};
        root.Values = {{1, 1}};
        root.FixedValue = 1;
        root.Fixed = true;
        for (TDevHierarchy* device : fed) {
            root.AddConnected(device);
        }
    }
    bool Build(TExtended clockHz = 1e6L) {
        root.ClearSolution();
        root.SetTimingMode(1);
        return root.SolveTiming(&root, clockHz, 1, 1);
    }
};

} // namespace ds::test
