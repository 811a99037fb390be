/*
 * Gives the preference keys, server words and record members one spelling for the whole client, as
 * compile-time strings without state. The preference strings name values already stored on
 * devices, so changing one makes the old value unreachable and the code falls back to its default.
 * The server words and record members are agreed with the other end of the connection and cannot
 * change on this side alone.
 */
#pragma once

namespace quokka::gamesdk {

// The statistics client's constant words: preference keys, protocol words and
// the short member names of the records on the wire.
struct Key {
    // Preference keys.
    static constexpr const char* PrefCurrentAppVersionCode = "current_app_version_code";
    // 0 after a first launch, because CheckInstallInfo moves the old current code here and that
    // defaults to 0.
    static constexpr const char* PrefLastAppVersionCode = "last_app_version_code";
    // Written only while absent; IsUpgradeUser compares it with the base version's code.
    static constexpr const char* PrefFirstAppVersionCode = "first_app_version_code";
    // Text in month/day/year order, written while still empty and read back by ParseShortDate.
    static constexpr const char* PrefInstallDate = "install_date";
    // 1 on the install day; CheckInstallInfo only raises it.
    static constexpr const char* PrefInstallDays = "install_days";
    // Init adds one for each start, and ResetUserOpenCount sets it back to 0.
    static constexpr const char* PrefUserOpenCount = "user_open_count_since_last_upload";
    static constexpr const char* PrefLastUploadProtocol19Time = "last_upload_protocol19_time";
    // The value 1 makes CheckSpecialProtocols call Protocol45 with the text under
    // PrefAppsFlyerData and then store 0 here.
    static constexpr const char* PrefNeedUpload45 = "need_upload_45";
    static constexpr const char* PrefAppsFlyerData = "appsflyer_data";
    // The highest number given to a queued body. At a reload it is raised if the queue file holds
    // a higher one.
    static constexpr const char* PrefScheduledCount = "game_sdk_scheduled_count";
    static constexpr const char* PrefPostedCount = "game_sdk_posted_count";
    static constexpr const char* PrefLastUploadProtocol104Time = "last_upload_protocol104_time";
    static constexpr const char* Protocol104Sid = "protocol104_sid";
    static constexpr const char* Protocol104FilterId = "protocol104_filterId";
    static constexpr const char* Protocol104AbtestId = "protocol104_abtestId";

    // Protocol words.
    static constexpr const char* AdIdUnavailable = "unavailable";
    static constexpr const char* HttpGet = "GET";
    static constexpr const char* HttpPost = "POST";
    // IsSuccessAnswer compares this exactly, capitals included, with the answer's ResponseResult
    // member.
    static constexpr const char* ResponseResultSuccess = "SUCCESS";
    static constexpr const char* ResponseResult = "sc";

    // Record members.
    static constexpr const char* LogSerial = "pn";
    static constexpr const char* DateTime = "ct";
    static constexpr const char* PackageName = "pi";
    static constexpr const char* UserId = "ui";
    static constexpr const char* AdId = "ai";
    static constexpr const char* AbTestId = "at";
    // GameSdkManagerBase keeps its base info under longer names such as "osVersion", so that
    // object does not have the members listed here.
    static constexpr const char* OsVersion = "os";
    static constexpr const char* Rom = "rm";
    static constexpr const char* PhoneModel = "md";
    static constexpr const char* PhoneOrTablet = "mp";
    static constexpr const char* Country = "sm";
    static constexpr const char* Language = "la";
    static constexpr const char* VersionCode = "vc";
    static constexpr const char* VersionName = "vn";
    static constexpr const char* AdIdFor105Protocol = "ap";
    static constexpr const char* AdId2For105Protocol = "ad";
    static constexpr const char* StatisticsEvent = "se";
    static constexpr const char* EventResult = "sr";
    static constexpr const char* UserOpenCount = "uo";
    static constexpr const char* Channel = "ch";
    static constexpr const char* UtmSource = "ga";
    static constexpr const char* Agency = "aa";
    static constexpr const char* Referer = "re";
    static constexpr const char* AppsFlyerData = "af";
    static constexpr const char* OpCode = "op";
    static constexpr const char* StatisticsObject = "oj";
    static constexpr const char* Position = "ac";
    static constexpr const char* Entrance = "et";
    // The same string as EventResult: one JSON object can hold only one of the two, and setting
    // the second replaces the first.
    static constexpr const char* OpResult = "sr";
    static constexpr const char* Tab = "tb";
    static constexpr const char* Mark = "mk";
    static constexpr const char* RelevanceObject = "ob";
    static constexpr const char* AdSource = "sa";
    static constexpr const char* ThirdPartyId = "pt";
    static constexpr const char* OrderType = "od";

    // Media sources of the attribution data.
    static constexpr const char* PublisherIdGoogle = "googleadwords_int";
    static constexpr const char* PublisherIdGoogle2 = "adwords";
    static constexpr const char* PublisherIdFacebook = "Facebook Ads";

    // Keys of the maker's cash-reward service; kept for compatibility.
    static constexpr const char* WindfallFullDid = "windfall_full_did";
    static constexpr const char* WindfallRegistered = "windfall_registered";
    static constexpr const char* WindfallPrivateHash = "windfall_private_hash";
    static constexpr const char* WindfallCurrency = "windfall_currency";
    static constexpr const char* WindfallConsumeId = "windfall_consume_id";
    static constexpr const char* WindfallThemeHistory = "windfall_theme_history";
    static constexpr const char* WindfallActivityScratch = "scratch";
    static constexpr const char* WindfallActivitySlot = "slot";
    static constexpr const char* WindfallActivityWheel1x = "wheel1x";
    static constexpr const char* WindfallActivityWheel2x = "wheel2x";
    static constexpr const char* WindfallActivityWheel3x = "wheel3x";
    static constexpr const char* WindfallActivityWheel5x = "wheel5x";
};

} // namespace quokka::gamesdk
