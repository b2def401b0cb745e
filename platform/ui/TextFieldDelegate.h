/*
 * Callbacks a text field's delegate can override; each default answers true (the step may go
 * ahead) or does nothing, so a delegate overrides only the calls it cares about.
 */
#pragma once

class TextField;

// Optional callbacks of a text field's delegate.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField*) { return true; }
    virtual void textFieldDidBeginEditing(TextField*) {}
    virtual bool textFieldShouldEndEditing(TextField*) { return true; }
    virtual void textFieldDidEndEditing(TextField*) {}
    virtual bool textFieldShouldReturn(TextField*) { return true; }
    virtual bool textFieldShouldClear(TextField*) { return true; }
};
