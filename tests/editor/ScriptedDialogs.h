#pragma once

#include "editor/BarDialogs.h"

#include <deque>
#include <utility>
#include <vector>

// The bar's questions answered from a script, in order; every form shown is kept. A form with no
// answer left stays open: its answer can be given later with answerOpenForm.
class ScriptedDialogs : public BarDialogs
{
public:
    // OK, with the field's text as typed (the form's own text when none is given).
    void ok(const juce::String& typed = {}) { script.push_back({ 1, typed }); }
    void cancel() { script.push_back({ 0, {} }); }

    void show(const Form& form, Answer answer) override
    {
        shown.push_back(form);
        if (script.empty())
        {
            open = std::move(answer);
            return;
        }
        const auto [result, typed] = script.front();
        script.pop_front();
        answer(result, typed.isNotEmpty() ? typed : form.fieldText);
    }

    void answerOpenForm(int result, const juce::String& typed)
    {
        auto answer = std::move(open);
        open = nullptr;
        if (answer)
            answer(result, typed);
    }

    const Form& last() const { return shown.back(); }

    std::vector<Form> shown;

private:
    std::deque<std::pair<int, juce::String>> script;
    Answer open;
};
